#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/pricingengines/swaption/hull_white_swaption_market.hpp"

namespace orvane::jamshidian_swaption_engine_test {

using hull_white_swaption_test::bermudan;
using hull_white_swaption_test::european;
using hull_white_swaption_test::HwMarket;

Real npv(const HwMarket& hw, const std::shared_ptr<Swaption>& swaption) {
    swaption->set_pricing_engine(JamshidianSwaptionEngine::make(hw.model));
    return swaption->npv();
}

TEST(JamshidianSwaptionEngine, RefusesWhatTheDecompositionCannotPrice) {
    const HwMarket hw;
    const auto plain = hw.swap(SwapType::Payer, hw.years(1), 3, 0.05);
    struct Case {
        const char* name;
        std::shared_ptr<Swaption> swaption;
        const char* message;
    };
    const Case cases[] = {
        {"floating spread", hw.swaption(hw.swap(SwapType::Payer, hw.years(1), 3, 0.05, 0.0001), european(hw.years(1))),
         "non zero spread (0.0001) not allowed"},
        {"Bermudan exercise", hw.swaption(plain, bermudan({hw.years(1), hw.years(2)})),
         "cannot use the Jamshidian decomposition on exotic swaptions"},
        {"cash settled on the par yield curve",
         hw.swaption(plain, european(hw.years(1)), SettlementType::Cash, SettlementMethod::ParYieldCurve),
         "cash settled (ParYieldCurve) swaptions not priced with JamshidianSwaptionEngine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ERROR_MESSAGE((void)npv(hw, c.swaption), c.message);
    }
}

TEST(JamshidianSwaptionEngine, ReceiverMinusPayerIsTheForwardCouponBond) {
    const HwMarket hw;
    const YieldTermStructure& curve = *hw.m.curve.current_link();
    struct Case {
        const char* name;
        int expiry_years;
        int length;
        Real rate;
    };
    const Case cases[] = {
        {"1y into 3y at 5%", 1, 3, 0.05},
        {"2y into 5y at 3%", 2, 5, 0.03},
        {"5y into 10y at 7%", 5, 10, 0.07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Date start = hw.years(c.expiry_years);
        const auto receiver = hw.swap(SwapType::Receiver, start, c.length, c.rate);
        const auto payer = hw.swap(SwapType::Payer, start, c.length, c.rate);
        const Real difference = npv(hw, hw.swaption(receiver, european(start))) -
                                npv(hw, hw.swaption(payer, european(start)));
        Real bond = -100.0 * curve.discount_date(start);
        for (const auto& flow : payer->fixed_leg()) bond += flow->amount() * curve.discount_date(flow->date());
        bond += 100.0 * curve.discount_date(payer->fixed_leg().back()->date());
        EXPECT_NEAR(difference, bond, 1e-8 * 100.0);
    }
}

TEST(JamshidianSwaptionEngine, VanishingVolatilityLeavesTheIntrinsicValue) {
    // with sigma -> 0 the swaption is worth max(swap value, 0)
    HwMarket hw;
    hw.model = HullWhite::make(hw.m.curve, 0.1, 1e-8);
    const YieldTermStructure& curve = *hw.m.curve.current_link();
    const Date start = hw.years(2);
    for (const Real rate : {0.03, 0.08}) {
        SCOPED_TRACE(rate);
        const auto payer = hw.swap(SwapType::Payer, start, 5, rate);
        Real swap_value = 100.0 * curve.discount_date(start) - 100.0 * curve.discount_date(payer->fixed_leg().back()->date());
        for (const auto& flow : payer->fixed_leg()) swap_value -= flow->amount() * curve.discount_date(flow->date());
        EXPECT_NEAR(npv(hw, hw.swaption(payer, european(start))), std::fmax(swap_value, 0.0), 1e-6);
    }
}

}  // namespace orvane::jamshidian_swaption_engine_test
