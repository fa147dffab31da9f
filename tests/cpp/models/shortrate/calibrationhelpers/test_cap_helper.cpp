/*
 * Checks a cap calibration helper: which caplets it builds, which inputs it refuses, how it sets
 * its strike and when it needs a pricing engine. Each test makes its own market and asks helper()
 * for a cap on that market's curve and index, varying only the arguments under test. The strike
 * test recomputes the at-the-money rate from the curve, so it depends on the same day counter that
 * helper() passes on.
 */
#include "core/models/shortrate/calibrationhelpers/cap_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/capfloor/tree_cap_floor_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/schedule.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/pricingengines/capfloor/hull_white_cap_market.hpp"

namespace orvane::cap_helper_test {

using hull_white_cap_test::CapMarket;

// Used both for the helper's fixed leg and for the annuity recomputed in the strike test; with
// different day counters the two rates would not match.
const DayCounter FIXED_DC = Thirty360::with_convention(Thirty360::Convention::BondBasis);

std::shared_ptr<CapHelper> helper(const CapMarket& market, Handle<Quote> vol, bool include_first = false,
                                  Period length = Period(3, TimeUnit::Years),
                                  VolatilityType type = VolatilityType::ShiftedLognormal, Real shift = 0.0) {
    return CapHelper::try_new(length, std::move(vol), market.m.euribor, Frequency::Annual, FIXED_DC, include_first,
                              market.m.curve, CalibrationErrorType::RelativePriceError, type, shift);
}

// Without the first swaplet the floating leg starts six months after today, rolled to a business
// day, so the two legs differ by exactly one coupon.
TEST(CapHelper, IncludeFirstSwapletAddsACapletAtTheReferenceDate) {
    const CapMarket market;
    const auto later = helper(market, make_quote_handle(0.2), false)->build_and_store();
    const auto first = helper(market, make_quote_handle(0.2), true)->build_and_store();
    EXPECT_EQ(first->floating_leg().size(), later->floating_leg().size() + 1);
    EXPECT_EQ(first->floating_leg().front()->accrual_start_date(), market.m.today);
    EXPECT_EQ(later->floating_leg().front()->accrual_start_date(),
              Target::make().adjust(market.m.today + Period(6, TimeUnit::Months),
                                    BusinessDayConvention::ModifiedFollowing));
}

TEST(CapHelper, ValidatesItsInputs) {
    const CapMarket market;
    const RelinkableHandle<Quote> empty;
    struct Case {
        const char* name;
        Handle<Quote> vol;
        Period length;
        VolatilityType type;
        Real shift;
        const char* message;
    };
    // The zero-length row passes an empty quote handle: its message can only be about the length
    // if the length is checked before the volatility is read.
    const Case cases[] = {
        {"normal with a shift", make_quote_handle(0.01), Period(3, TimeUnit::Years), VolatilityType::Normal, 0.01,
         "normal cap shift must be zero"},
        {"zero length, read before the volatility", empty, Period(0, TimeUnit::Months),
         VolatilityType::ShiftedLognormal, 0.0, "cap length must be positive"},
        {"infinite shift", make_quote_handle(0.2), Period(3, TimeUnit::Years), VolatilityType::ShiftedLognormal,
         INFINITY, "cap shift must be finite"},
        {"negative volatility", make_quote_handle(-0.1), Period(3, TimeUnit::Years),
         VolatilityType::ShiftedLognormal, 0.0, "cap volatility must be finite and non-negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ERROR_MESSAGE((void)helper(market, c.vol, false, c.length, c.type, c.shift), c.message);
    }
    // a normal helper without shift prices with the Bachelier engine; a
    // lognormal one may be shifted either way
    EXPECT_GT(helper(market, make_quote_handle(0.01), false, Period(3, TimeUnit::Years), VolatilityType::Normal, 0.0)
                  ->black_price(0.01),
              0.0);
    EXPECT_NO_THROW((void)helper(market, make_quote_handle(0.2), false, Period(3, TimeUnit::Years),
                                 VolatilityType::ShiftedLognormal, -0.01));
}

// An at-the-money strike K satisfies K * annuity = present value of the floating leg, so the test
// discounts both legs itself and compares the quotient.
TEST(CapHelper, StrikeMakesTheEquivalentSwapWorthZero) {
    const CapMarket market;
    const auto cap = helper(market, make_quote_handle(0.2))->build_and_store();
    const Real strike = cap->cap_rates().front();
    const YieldTermStructure& curve = *market.m.curve.current_link();
    Real floating = 0.0;
    for (const auto& c : cap->floating_leg()) floating += c->amount() * curve.discount_date(c->date());
    // annual unadjusted fixed periods, paid on the adjusted date
    const Date start = cap->floating_leg().front()->accrual_start_date();
    const Date start_unadjusted = market.m.today + Period(6, TimeUnit::Months);
    const Date maturity = market.m.today + Period(3, TimeUnit::Years);
    // Stepping forward by a year from month 6 to month 36 gives boundaries at months 6, 18, 30 and
    // 36, so the last period is a half-year stub. The dates stay unadjusted because the accrual
    // fractions are taken on them; only the payment dates are adjusted, in the loop below.
    const Schedule fixed(start_unadjusted, maturity, Period(1, TimeUnit::Years), Target::make(),
                         BusinessDayConvention::Unadjusted, BusinessDayConvention::Unadjusted,
                         DateGeneration::Forward, false);
    (void)start;
    Real annuity = 0.0;
    for (std::size_t i = 1; i < fixed.size(); ++i)
        annuity += FIXED_DC.year_fraction(fixed[i - 1], fixed[i]) *
                   curve.discount_date(Target::make().adjust(fixed[i], BusinessDayConvention::ModifiedFollowing));
    EXPECT_NEAR(strike, floating / annuity, 1e-10);
}

TEST(CapHelper, MandatoryTimesNeedNoVolatility) {
    const CapMarket market;
    const RelinkableHandle<Quote> vol;
    vol.link_to(SimpleQuote::make(0.2));
    const auto h = helper(market, vol);
    // The helper is built while the quote is linked and the link is then emptied, so a read of the
    // volatility from here on would meet an empty handle.
    vol.link_to(nullptr);
    const std::vector<Real> times = h->mandatory_times();
    const std::size_t n = h->cap()->floating_leg().size();
    // The times come in two blocks, n accrual starts followed by n payment dates, so coupon i is
    // found at i and at n + i.
    ASSERT_EQ(times.size(), 2 * n);
    const DayCounter dc = Actual365Fixed::make();
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_DOUBLE_EQ(times[i], dc.year_fraction(market.m.today, h->cap()->floating_leg()[i]->accrual_start_date()));
        EXPECT_DOUBLE_EQ(times[n + i], dc.year_fraction(market.m.today, h->cap()->floating_leg()[i]->date()));
    }
}

TEST(CapHelper, ModelValueNeedsAnEngine) {
    const CapMarket market;
    // One helper is used throughout: the failed call must leave it usable once an engine is set.
    const auto h = helper(market, make_quote_handle(0.2));
    EXPECT_ERROR_MESSAGE((void)h->model_value(), "no model pricing engine set on the cap helper");
    h->set_pricing_engine(TreeCapFloorEngine::make(market.model, 40));
    EXPECT_GT(h->model_value(), 0.0);
    EXPECT_GT(h->black_price(0.2), 0.0);
    EXPECT_TRUE(std::isfinite(h->calibration_error()));
}

}  // namespace orvane::cap_helper_test
