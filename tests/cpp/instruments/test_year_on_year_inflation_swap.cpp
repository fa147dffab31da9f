/*
 * Tests a swap of fixed coupons against year-on-year inflation coupons, from building the legs to
 * the fair rate and fair spread. Each test adjusts a set of default terms and passes it with a
 * market to a helper, which builds the swap and attaches a discounting engine on the same
 * settings. Fair values are derived from the swap's value and the basis point value (BPS) of the
 * leg concerned, so the tests reprice at the fair value and expect zero. A scripted engine later
 * replaces the discounting one to check that derivation with chosen numbers, including missing
 * ones.
 */
#include "core/instruments/year_on_year_inflation_swap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/calendars/target.hpp"
#include "tests/cpp/cashflows/yoy_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace year_on_year_inflation_swap_test {

using yoy_test::YoYMarket;

const Period THREE_MONTHS(3, TimeUnit::Months);

// The convention acts on the schedule's own dates, and so on the accrual periods, not just on
// payments. With the default, Saturday 15 March 2025 becomes Monday the 17th; a test that needs
// the plain dates must pass Unadjusted.
Schedule annual(Date start, Date end,
                BusinessDayConvention convention = BusinessDayConvention::ModifiedFollowing) {
    return MakeSchedule()
        .with_effective_date(start)
        .with_termination_date(end)
        .with_tenor(Period(1, TimeUnit::Years))
        .with_calendar(Target::make())
        .with_convention(convention)
        .build();
}

// Default terms, of which a test changes only what it is about. Both legs start with the same
// schedule, which makes their annuities equal and the expected fair values easy to work out by
// hand.
struct Terms {
    SwapType type = SwapType::Payer;
    Real fixed_rate = 0.02;
    Real spread = 0.0;
    Schedule fixed = annual(Date(15, Month::March, 2024), Date(15, Month::March, 2029));
    Schedule yoy = annual(Date(15, Month::March, 2024), Date(15, Month::March, 2029));
    Calendar payment_calendar = Target::make();
};

// Uses a nominal of 1e6 and Actual/365 Fixed on both legs, so differences between two swaps can
// only come from the market or the terms. Swap and engine get the market's settings object, which
// keeps them on one evaluation date.
std::shared_ptr<YearOnYearInflationSwap> swap(const YoYMarket& m, const Terms& t) {
    auto s = YearOnYearInflationSwap::make(t.type, 1e6, t.fixed, t.fixed_rate, Actual365Fixed::make(), t.yoy,
                                           m.index, THREE_MONTHS, CpiInterpolationType::Flat, t.spread,
                                           Actual365Fixed::make(), t.payment_calendar,
                                           BusinessDayConvention::ModifiedFollowing, m.settings);
    s->set_pricing_engine(
        DiscountingSwapEngine::make(m.nominal, std::nullopt, std::nullopt, std::nullopt, m.settings));
    return s;
}

TEST(YearOnYearInflationSwap, RefusesAnIndexOnAnotherSettingsObject) {
    // The same date on another Settings object is still another one.
    const YoYMarket m;
    const YoYMarket other;
    const Terms t;
    // Everything else matches the helper's call; only the index comes from the other market.
    EXPECT_CORE_ERROR((void)YearOnYearInflationSwap::make(t.type, 1e6, t.fixed, t.fixed_rate, Actual365Fixed::make(),
                                                          t.yoy, other.index, THREE_MONTHS,
                                                          CpiInterpolationType::Flat, t.spread,
                                                          Actual365Fixed::make(), t.payment_calendar,
                                                          BusinessDayConvention::ModifiedFollowing, m.settings),
                      "swap and index must share settings");
}

TEST(YearOnYearInflationSwap, LegsAndMultipliers) {
    const YoYMarket m;
    const auto payer = swap(m, Terms{});
    ASSERT_EQ(payer->legs().size(), 2u);
    // Multipliers are in leg order, fixed first: the payer pays fixed (-1) and receives inflation
    // (+1). The receiver has both signs reversed.
    EXPECT_EQ(payer->payer(), (std::vector<Real>{-1.0, 1.0}));
    Terms receiver_terms;
    receiver_terms.type = SwapType::Receiver;
    EXPECT_EQ(swap(m, receiver_terms)->payer(), (std::vector<Real>{1.0, -1.0}));

    // Leg 0 fixed, leg 1 year-on-year coupons with a swaplet pricer, both on
    // the nominal; the terms are kept.
    ASSERT_EQ(payer->fixed_leg().size(), 5u);
    ASSERT_EQ(payer->yoy_leg().size(), 5u);
    // The leg holds general cash flows, so the cast yields null for any other kind of flow; the
    // assertion below stops the test before the pointer is used.
    const auto* yoy = dynamic_cast<const YoYInflationCoupon*>(payer->yoy_leg()[0].get());
    ASSERT_NE(yoy, nullptr);
    // The helper attaches only the swap engine, so the coupon's pricer must have been set while
    // the swap was being built.
    EXPECT_NE(yoy->pricer(), nullptr);
    EXPECT_EQ(yoy->nominal(), 1e6);
    EXPECT_EQ(yoy->gearing(), 1.0);
    EXPECT_EQ(yoy->fixing_days(), 0u);
    EXPECT_EQ(payer->fixed_leg()[0]->as_coupon()->nominal(), 1e6);
    EXPECT_DOUBLE_EQ(payer->fixed_leg()[0]->as_coupon()->rate(), 0.02);
    EXPECT_EQ(payer->fixed_rate(), 0.02);
    EXPECT_EQ(payer->spread(), 0.0);
    EXPECT_EQ(payer->nominal(), 1e6);
    EXPECT_EQ(payer->swap_type(), SwapType::Payer);
    EXPECT_EQ(payer->observation_lag(), THREE_MONTHS);
    EXPECT_EQ(payer->yoy_inflation_index(), m.index);
}

TEST(YearOnYearInflationSwap, PaymentCalendars) {
    const YoYMarket m;
    Terms t;
    // Unadjusted dates keep the accrual end on the Saturday. With the default convention the
    // schedule itself would already hold Monday the 17th, and the two payment rules could not be
    // told apart.
    t.fixed = annual(Date(15, Month::March, 2024), Date(15, Month::March, 2029), BusinessDayConvention::Unadjusted);
    t.yoy = t.fixed;
    t.payment_calendar = NullCalendar::make();
    const auto s = swap(m, t);
    EXPECT_EQ(s->fixed_leg()[0]->as_coupon()->accrual_end_date(), Date(15, Month::March, 2025));
    // 15 March 2025 is a Saturday: the fixed leg rolls on its schedule's
    // calendar, the year-on-year leg pays on the (null) payment calendar.
    EXPECT_EQ(s->fixed_leg()[0]->date(), Date(17, Month::March, 2025));
    EXPECT_EQ(s->yoy_leg()[0]->date(), Date(15, Month::March, 2025));
    t.payment_calendar = Target::make();
    // On the Target calendar the Saturday rolls forward to Monday. That is still in March, so
    // Modified Following does not turn back.
    EXPECT_EQ(swap(m, t)->yoy_leg()[0]->date(), Date(17, Month::March, 2025));
}

TEST(YearOnYearInflationSwap, RepricingAtTheFairValuesGivesZero) {
    const YoYMarket m;
    Terms t;
    t.spread = 0.001;
    const auto s = swap(m, t);
    // Forecast 2.5% everywhere, one schedule and day counter on both legs:
    // the fair rate is the year-on-year rate plus the spread.
    const Real fair = s->fair_rate();
    // 0.025 forecast plus 0.001 spread gives 0.026. The swap's own fixed rate of 0.02 plays no
    // part.
    EXPECT_NEAR(fair, 0.026, 1e-12);
    // The payer gives 2% and receives 2.6%, so the swap has positive value. The leg values already
    // carry their signs, which is why they simply add up to the total.
    EXPECT_GT(s->npv(), 0.0);
    EXPECT_LT(s->fixed_leg_npv(), 0.0);
    EXPECT_GT(s->yoy_leg_npv(), 0.0);
    EXPECT_NEAR(s->npv(), s->fixed_leg_npv() + s->yoy_leg_npv(), 1e-6);

    Terms at_rate = t;
    at_rate.fixed_rate = fair;
    EXPECT_NEAR(swap(m, at_rate)->npv(), 0.0, 1e-7);

    const Real fair_spread = s->fair_spread();
    // The fair spread replaces the current 0.001 and is not added to it: 0.025 - 0.005 matches the
    // fixed 0.02.
    EXPECT_NEAR(fair_spread, 0.02 - 0.025, 1e-12);
    Terms at_spread = t;
    at_spread.spread = fair_spread;
    EXPECT_NEAR(swap(m, at_spread)->npv(), 0.0, 1e-7);

    // The receiver has the same fair values.
    Terms receiver = t;
    receiver.type = SwapType::Receiver;
    // Reversing the swap flips the sign of both the value and the BPS, so their ratio, and with it
    // the fair value, stays the same.
    EXPECT_NEAR(swap(m, receiver)->fair_rate(), fair, 1e-14);
    EXPECT_NEAR(swap(m, receiver)->fair_spread(), fair_spread, 1e-14);

    // Different schedules: still zero at the fair rate.
    Terms mixed;
    mixed.fixed = annual(Date(15, Month::March, 2024), Date(15, Month::March, 2029));
    // Half-yearly inflation coupons against yearly fixed ones: the annuities now differ, so the
    // fair rate can no longer be read off the forecast and only repricing can confirm it.
    mixed.yoy = MakeSchedule()
                    .with_effective_date(Date(15, Month::March, 2024))
                    .with_termination_date(Date(15, Month::March, 2029))
                    .with_tenor(Period(6, TimeUnit::Months))
                    .with_calendar(Target::make())
                    .build();
    const auto s2 = swap(m, mixed);
    mixed.fixed_rate = s2->fair_rate();
    EXPECT_NEAR(swap(m, mixed)->npv(), 0.0, 1e-7);
}

TEST(YearOnYearInflationSwap, ExpiredSwapHasNoFairValues) {
    const YoYMarket m;
    Terms t;
    // Both legs ended in 2022, before the market's date, so the whole swap has expired. Values are
    // then zero, but a fair rate or spread would need a division by a BPS and is reported as
    // unavailable.
    t.fixed = annual(Date(15, Month::March, 2020), Date(15, Month::March, 2022));
    t.yoy = t.fixed;
    const auto s = swap(m, t);
    EXPECT_EQ(s->npv(), 0.0);
    EXPECT_EQ(s->fixed_leg_npv(), 0.0);
    EXPECT_CORE_ERROR((void)s->fair_rate(), "result not available");
    EXPECT_CORE_ERROR((void)s->fair_spread(), "result not available");
}

TEST(YearOnYearInflationSwap, LegWithoutLiveCouponsHasNoFairValue) {
    const YoYMarket m;
    // The fixed leg has paid everything: its BPS is 0, so no fixed rate can
    // reprice the swap; the spread still can.
    Terms t;
    // Only the fixed leg is over; the inflation leg runs to 2029, so the swap is still alive and
    // the engine does run.
    t.fixed = annual(Date(15, Month::March, 2021), Date(15, Month::March, 2023));
    const auto s = swap(m, t);
    EXPECT_EQ(s->leg_bps(0), 0.0);
    EXPECT_CORE_ERROR((void)s->fair_rate(), "result not available");
    // With nothing left on the fixed side, the spread has to cancel the whole 2.5% forecast.
    EXPECT_NEAR(s->fair_spread(), -0.025, 1e-12);

    // And the other way round.
    Terms u;
    u.yoy = annual(Date(15, Month::March, 2021), Date(15, Month::March, 2023));
    const auto s2 = swap(m, u);
    EXPECT_EQ(s2->leg_bps(1), 0.0);
    EXPECT_CORE_ERROR((void)s2->fair_spread(), "result not available");
    // The inflation leg is worth nothing here, so the remaining fixed coupons must be worth
    // nothing too: the fair rate is 0.
    EXPECT_NEAR(s2->fair_rate(), 0.0, 1e-12);
}

// Serves canned results.
class TestEngine final : public GenericEngine<SwapArguments, SwapResults> {
public:
    // One entry per leg, fixed first, set by the test before pricing.
    std::vector<Real> leg_bps;
    // Supplies just a value and the BPS figures, so the swap has to work out the fair rate and
    // spread itself.
    void calculate() override {
        results_.npv = 1000.0;
        results_.leg_bps = leg_bps;
    }
};

TEST(YearOnYearInflationSwap, FairValuesFollowTheEnginesBps) {
    const YoYMarket m;
    const auto s = swap(m, Terms{});
    auto engine = std::make_shared<TestEngine>();
    // NULL_REAL marks a BPS the engine could not give. It must disable only the fair value that
    // depends on it, here the spread.
    engine->leg_bps = {-100.0, NULL_REAL};
    s->set_pricing_engine(engine);
    // The BPS is for one basis point, so dividing by 0.0001 gives the value of a whole unit of
    // rate: -100 / 0.0001 = -1,000,000. The value of 1000 is then worth -0.001 in rate, and the
    // fair rate is 0.02 + 0.001 = 0.021.
    EXPECT_DOUBLE_EQ(s->fair_rate(), 0.02 - 1000.0 / (-100.0 / 0.0001));
    EXPECT_CORE_ERROR((void)s->fair_spread(), "result not available");
    engine->leg_bps = {};
    // Changing the engine's public field notifies nobody; attaching the engine again is what makes
    // the swap drop its cached results. With no BPS entries at all, neither fair value may be read
    // from the empty list.
    s->set_pricing_engine(engine);
    EXPECT_CORE_ERROR((void)s->fair_rate(), "result not available");
    EXPECT_CORE_ERROR((void)s->fair_spread(), "result not available");
    engine->leg_bps = {NULL_REAL, 50.0};
    s->set_pricing_engine(engine);
    EXPECT_CORE_ERROR((void)s->fair_rate(), "result not available");
    // 50 / 0.0001 = 500,000, and 1000 / 500,000 = 0.002, so the fair spread is 0 - 0.002 = -0.002.
    EXPECT_DOUBLE_EQ(s->fair_spread(), 0.0 - 1000.0 / (50.0 / 0.0001));
}

}  // namespace year_on_year_inflation_swap_test
}  // namespace orvane
