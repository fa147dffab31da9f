/*
 * Tests JamshidianSwaptionEngine under a Hull-White model, mostly through identities that need no
 * stored price: receiver minus payer parity, intrinsic value at vanishing volatility, and
 * independence from the floating tenor. HwMarket supplies the model, dates, swaps and swaptions;
 * npv attaches an engine on hw.model and values the deal. Expected values are discounted by hand
 * from the curve in hw.m, so they hold as long as model and curve agree. The refusal tests pin
 * error texts, including formatted dates and numbers.
 */
#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/pricingengines/swaption/hull_white_swaption_market.hpp"

namespace orvane::jamshidian_swaption_engine_test {

using hull_white_swaption_test::bermudan;
using hull_white_swaption_test::european;
using hull_white_swaption_test::HwMarket;

// Replaces whatever engine the swaption carried. The model is read from hw at the time of the
// call, so a test that changes hw.model must do so before calling this.
Real npv(const HwMarket& hw, const std::shared_ptr<Swaption>& swaption) {
    swaption->set_pricing_engine(JamshidianSwaptionEngine::make(hw.model));
    return swaption->npv();
}

// Each row departs in one respect from a deal the engine does accept: the 5% payer from year one
// over three years with European exercise at its start is priced further down. A failure therefore
// points at the spread, the exercise or the settlement.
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

TEST(JamshidianSwaptionEngine, RefusesOnlyWhatTheDecompositionCannotPrice) {
    // a floating leg starting before the exercise, or a fixed flow paid before the floating start, breaks the
    // monotone bond ratios the decomposition rests on
    const HwMarket hw;
    // The messages below spell these dates out: y1 is 2025-01-10 and y2 is 2026-01-10. Moving the
    // market's date means editing the messages too.
    const Date y1 = hw.years(1), y2 = hw.years(2), y4 = hw.years(4);
    const Period half(6, TimeUnit::Months);
    struct Case {
        const char* name;
        HwMarket::Span fixed;
        HwMarket::Span floating;
        Date exercise;
        const char* message;
    };
    // In the first row the exercise, y1 plus six months, falls after the floating start at y1,
    // although the fixed leg starts later still. In the second the exercise at y1 is early enough,
    // but the fixed leg from y1 pays on 2026-01-10, half a year ahead of the floating start.
    const Case cases[] = {
        {"floating start before the exercise", {y2, y4}, {y1, y4}, y1 + half,
         "floating leg start (2025-01-10) before exercise date (2025-07-10) not supported in Jamshidian swaption "
         "engine"},
        {"fixed payment before the floating start", {y1, y4}, {y2 + half, y4}, y1,
         "fixed payment (2026-01-10) before the floating leg's start (2026-07-10) not supported in Jamshidian "
         "swaption engine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal rests on dates alone, so both directions must give the same text.
        for (const SwapType type : {SwapType::Payer, SwapType::Receiver}) {
            const auto swaption = hw.swaption(hw.swap_on_legs(type, c.fixed, c.floating, 0.05), european(c.exercise));
            EXPECT_ERROR_MESSAGE((void)npv(hw, swaption), c.message);
        }
    }
}

TEST(JamshidianSwaptionEngine, LegsApartKeepParityWithTheirOwnForwardSwap) {
    // receiver - payer = the fixed flows less the floating leg at par over its own span, N (P(s) - P(e))
    const HwMarket hw;
    const YieldTermStructure& curve = *hw.m.curve.current_link();
    const Date y1 = hw.years(1), y4 = hw.years(4);
    const Period half(6, TimeUnit::Months), day(1, TimeUnit::Days);
    struct Case {
        const char* name;
        HwMarket::Span fixed;
        HwMarket::Span floating;
    };
    // The shifts keep the floating start on or after the exercise at y1 and the first fixed
    // payment after the floating start, so neither refusal tested above applies.
    const Case cases[] = {
        {"later floating start", {y1, y4}, {y1 + day, y4}},
        {"earlier floating start", {y1 + half, y4}, {y1, y4}},
        {"later floating end", {y1, y4}, {y1, y4 + day}},
        {"earlier floating end", {y1, y4}, {y1, y4 - half}},
        {"both apart", {y1 + day, y4}, {y1, y4 + day}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Real rate : {0.03, 0.05, 0.07}) {
            SCOPED_TRACE(rate);
            const auto payer = hw.swap_on_legs(SwapType::Payer, c.fixed, c.floating, rate);
            const auto receiver = hw.swap_on_legs(SwapType::Receiver, c.fixed, c.floating, rate);
            // With the same rate and exercise date, the payoffs max(x, 0) and max(-x, 0) differ by
            // x in every state, so the volatility drops out and the forward swap remains.
            const Real difference = npv(hw, hw.swaption(receiver, european(y1))) -
                                    npv(hw, hw.swaption(payer, european(y1)));
            // The receiver pays the floating leg, hence end minus start. The discounts must be
            // taken at the floating leg's own dates; the fixed leg's dates would miss the gap that
            // these cases create.
            Real forward = 100.0 * (curve.discount_date(c.floating.end) - curve.discount_date(c.floating.start));
            for (const auto& flow : payer->fixed_leg()) forward += flow->amount() * curve.discount_date(flow->date());
            // r* is solved to 1e-8 in the short rate: the strikes, and so the parity, move by about that much
            EXPECT_NEAR(difference, forward, 1e-8 * 100.0);
        }
    }
}

TEST(JamshidianSwaptionEngine, LegsStartingAndEndingTogetherPriceWhateverTheFloatingTenor) {
    // the floating leg is worth par over the span, so its own periods do not enter
    const HwMarket hw;
    const HwMarket::Span span{hw.years(1), hw.years(4)};
    // A length of 3 from year one covers the same span, year one to year four, that swap_on_legs
    // receives explicitly below, which leaves the tenor as the difference.
    const Real semiannual = npv(hw, hw.swaption(hw.swap(SwapType::Payer, span.start, 3, 0.05), european(span.start)));
    EXPECT_GT(semiannual, 0.0);
    for (const int months : {3, 12}) {
        SCOPED_TRACE(months);
        const auto swap = hw.swap_on_legs(SwapType::Payer, span, span, 0.05, 0.0, 100.0, Period(months, TimeUnit::Months));
        // Exact equality rather than a tolerance: the tenor must not enter the arithmetic even as
        // a rounding difference.
        EXPECT_EQ(npv(hw, hw.swaption(swap, european(span.start))), semiannual);
    }
}

TEST(JamshidianSwaptionEngine, ACurveEndingBeforeTheSwapIsNamedAtTheEnginesSearch) {
    const HwMarket hw;
    // the curve ends after three years; the swap pays its last coupon after four
    const auto curve = InterpolatedDiscountCurve<LogLinear>::make({hw.m.today, hw.years(3)}, {1.0, 0.86},
                                                                  Actual365Fixed::make(), std::nullopt);
    // The starting text makes a lookup that does not throw fail the two checks below.
    std::string past_end = "no error";
    try {
        (void)curve->discount_date(hw.years(4));
    } catch (const CoreError& e) {
        past_end = e.message();
    }
    // Only leading digits are matched because Actual365Fixed divides days by 365: four years with
    // one leap day give 1461 / 365 = 4.0027, not 4.
    EXPECT_EQ(past_end.substr(0, 9), "time (4.0") << past_end;
    EXPECT_NE(past_end.find(") is past max curve time (3.0"), std::string::npos) << past_end;
    const auto swaption = hw.swaption(hw.swap(SwapType::Payer, hw.years(1), 3, 0.05), european(hw.years(1)));
    // Only the model sits on the short curve. The swap still comes from hw, so its dates and
    // coupons are those of the other tests.
    const auto model = HullWhite::make(Handle<YieldTermStructure>(curve), 0.1, 0.01);
    swaption->set_pricing_engine(JamshidianSwaptionEngine::make(model));
    try {
        (void)swaption->npv();
        // Without this line a valuation that succeeds would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "expected a failed valuation";
    } catch (const CoreError& e) {
        // the search's first trial is the bracket's lower end; the model names what it could not do, the curve why
        EXPECT_EQ(e.message(),
                  "valuation at short rate -10 failed: the Hull-White model's discount is well-defined on its "
                  "curve does not hold: " + past_end);
        // The error must carry the engine's location although its cause lies in the curve, so a
        // plain pass-through of the curve's error would fail here.
        EXPECT_EQ(std::string_view(e.file()), "core/pricingengines/swaption/jamshidian_swaption_engine.cpp");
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
        // The receiver's side seen as a bond: pay 100 at the start, collect the coupons, get 100
        // back with the last one. For 1y into 3y at 5% that is roughly -100 P(1) + 5 P(2) + 5 P(3)
        // + 105 P(4).
        Real bond = -100.0 * curve.discount_date(start);
        for (const auto& flow : payer->fixed_leg()) bond += flow->amount() * curve.discount_date(flow->date());
        bond += 100.0 * curve.discount_date(payer->fixed_leg().back()->date());
        EXPECT_NEAR(difference, bond, 1e-8 * 100.0);
    }
}

TEST(JamshidianSwaptionEngine, VanishingVolatilityLeavesTheIntrinsicValue) {
    // with sigma -> 0 the swaption is worth max(swap value, 0)
    HwMarket hw;
    // hw is not const here because its model is replaced. The new model stays on hw.m.curve, the
    // curve the expected value is discounted on.
    hw.model = HullWhite::make(hw.m.curve, 0.1, 1e-8);
    const YieldTermStructure& curve = *hw.m.curve.current_link();
    const Date start = hw.years(2);
    // The two rates lie on either side of 0.0513, which the tree tests take as at the money for
    // the same 2y into 5y swap. At 0.03 the payer keeps its swap value; at 0.08 that value is
    // negative and the floor at zero is what gets checked.
    for (const Real rate : {0.03, 0.08}) {
        SCOPED_TRACE(rate);
        const auto payer = hw.swap(SwapType::Payer, start, 5, rate);
        Real swap_value = 100.0 * curve.discount_date(start) - 100.0 * curve.discount_date(payer->fixed_leg().back()->date());
        for (const auto& flow : payer->fixed_leg()) swap_value -= flow->amount() * curve.discount_date(flow->date());
        EXPECT_NEAR(npv(hw, hw.swaption(payer, european(start))), std::fmax(swap_value, 0.0), 1e-6);
    }
}

}  // namespace orvane::jamshidian_swaption_engine_test
