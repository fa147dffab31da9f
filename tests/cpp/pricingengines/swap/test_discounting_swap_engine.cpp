/*
 * Exercises the engine that values a swap by discounting its legs off a curve and reports value,
 * basis-point sensitivity and discounts per leg. Shared dates and small factories give a curve
 * whose one-year factor is 0.95, so expected numbers can be worked out by hand. Each test makes
 * its own settings and hands them to both swap and engine, so flags set in one do not reach
 * another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/instruments/swap.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace discounting_swap_engine_test {

const Date today(15, Month::January, 2024);
// Must stay below today, since these constants are initialised in order of definition. 2024 is a
// leap year, so 365 days lead to 14 January 2025, which is exactly one year under Actual/365.
const Date in_one_year = today + 365;
const DayCounter act365 = Actual365Fixed::make();

std::shared_ptr<Settings> settings_on(Date d = today) {
    auto s = Settings::make();
    s->set_evaluation_date(d);
    return s;
}

std::shared_ptr<CashFlow> flow(Date d, Real amount) { return SimpleCashFlow::make(d, amount); }

// Discount factor 0.95 one year (365 days) after `today`.
std::shared_ptr<YieldTermStructure> curve_95() {
    // The continuous rate is -ln 0.95 = 0.0513, and exp(-0.0513 * 365/365) gives back 0.95.
    return FlatForward::with_rate(today, -std::log(0.95), act365, Compounding::Continuous, Frequency::Annual);
}

// An unset include flag falls back on the settings, and an unset npv date on the curve's reference
// date, which is today in these tests.
std::shared_ptr<DiscountingSwapEngine> engine_on(Handle<YieldTermStructure> curve,
                                                 std::shared_ptr<Settings> settings,
                                                 std::optional<bool> include = std::nullopt,
                                                 std::optional<Date> settlement = std::nullopt,
                                                 std::optional<Date> npv_date = std::nullopt) {
    return DiscountingSwapEngine::make(std::move(curve), include, settlement, npv_date, std::move(settings));
}

struct Counter final : Observer {
    int count = 0;
    void update() override { ++count; }
};

TEST(DiscountingSwapEngine, ValuesReceivedAndPaidFlowsAndCouponBps) {
    const auto s = settings_on();
    const Handle<YieldTermStructure> curve(curve_95());
    // Accrual of 180 days under Actual/360: exactly half a year.
    const auto c = FixedRateCoupon::make(CouponBase(in_one_year, 1e6, today + 185, today + 365),
                                         InterestRate(Actual360::make(), Compounding::Simple, Frequency::Annual, 0.0));
    ASSERT_EQ(c->accrual_period(), 0.5);

    const auto swap = Swap::make({Leg{flow(in_one_year, 100.0)}, Leg{c}}, {false, false}, s);
    swap->set_pricing_engine(engine_on(curve, s));
    EXPECT_NEAR(swap->leg_npv(0), 95.0, 1e-12);
    EXPECT_NEAR(swap->npv(), 95.0, 1e-12);
    // A plain flow has no accrual, hence the exact 0. For the coupon, one basis point on 1e6 over
    // half a year is 50, discounted to 50 * 0.95 = 47.5. Its own rate is 0, so it shows in the
    // sensitivity but leaves the swap's value at 95.
    EXPECT_EQ(swap->leg_bps(0), 0.0);
    EXPECT_NEAR(swap->leg_bps(1), 47.5, 1e-9);
    EXPECT_EQ(swap->valuation_date(), today);
    EXPECT_EQ(swap->npv_date_discount(), 1.0);
    // A leg holding one plain flow starts and ends on that flow's date, so its start discount is
    // 0.95 too.
    EXPECT_NEAR(swap->start_discounts(0), 0.95, 1e-12);
    EXPECT_NEAR(swap->end_discounts(1), 0.95, 1e-12);

    const auto paid = Swap::make({Leg{flow(in_one_year, 100.0)}}, {true}, s);
    paid->set_pricing_engine(engine_on(curve, s));
    EXPECT_NEAR(paid->leg_npv(0), -95.0, 1e-12);
    EXPECT_NEAR(paid->npv(), -95.0, 1e-12);
}

TEST(DiscountingSwapEngine, LaterNpvDateDividesByItsDiscount) {
    const auto s = settings_on();
    const Handle<YieldTermStructure> curve(curve_95());
    const auto c = FixedRateCoupon::make(CouponBase(in_one_year, 1e6, today + 185, today + 365),
                                         InterestRate(Actual360::make(), Compounding::Simple, Frequency::Annual, 0.02));
    const Leg leg{c, flow(in_one_year, 100.0)};
    const Date npv_date = today + 100;
    // This is 0.95^(100/365), about 0.986, so dividing by it raises value and sensitivity alike by
    // about 1.4%.
    const Real d = curve.current_link()->discount_date(npv_date);

    const auto spot = Swap::make({leg}, {false}, s);
    spot->set_pricing_engine(engine_on(curve, s));
    const auto forward = Swap::make({leg}, {false}, s);
    forward->set_pricing_engine(engine_on(curve, s, std::nullopt, std::nullopt, npv_date));
    EXPECT_NEAR(forward->npv(), spot->npv() / d, 1e-9);
    EXPECT_NEAR(forward->leg_bps(0), spot->leg_bps(0) / d, 1e-9);
    EXPECT_EQ(forward->valuation_date(), npv_date);
    EXPECT_EQ(forward->npv_date_discount(), d);
}

TEST(DiscountingSwapEngine, SeasonedAndEndedLegsHaveNoDiscountsThere) {
    const auto s = settings_on();
    const Handle<YieldTermStructure> curve(curve_95());
    // Accrual began 150 days before the curve starts, so no start discount exists, while the end
    // 30 days out has exp(-0.0513 * 30/365) = 0.996.
    const auto seasoned = FixedRateCoupon::make(
        CouponBase(today + 30, 100.0, today - 150, today + 30),
        InterestRate(act365, Compounding::Simple, Frequency::Annual, 0.05));
    const auto swap = Swap::make({Leg{seasoned}, Leg{flow(today - 5, 1.0)}}, {false, true}, s);
    swap->set_pricing_engine(engine_on(curve, s));
    EXPECT_CORE_ERROR((void)swap->start_discounts(0), "result not available");
    EXPECT_GT(swap->end_discounts(0), 0.99);
    // A leg whose flow has passed is worth 0, but its discounts are reported as unavailable rather
    // than as a number.
    EXPECT_EQ(swap->leg_npv(1), 0.0);
    EXPECT_CORE_ERROR((void)swap->start_discounts(1), "result not available");
    EXPECT_CORE_ERROR((void)swap->end_discounts(1), "result not available");
}

TEST(DiscountingSwapEngine, LegWithoutFlowsIsWorthNothing) {
    const auto s = settings_on();
    const auto swap = Swap::make({Leg{flow(in_one_year, 100.0)}, Leg{}}, {false, true}, s);
    swap->set_pricing_engine(engine_on(Handle<YieldTermStructure>(curve_95()), s));
    EXPECT_EQ(swap->leg_npv(1), 0.0);
    EXPECT_EQ(swap->leg_bps(1), 0.0);
    EXPECT_CORE_ERROR((void)swap->end_discounts(1), "result not available");
    // One empty leg is enough to make the whole swap's maturity fail, although pricing accepts it.
    EXPECT_CORE_ERROR((void)swap->maturity_date(), "empty leg");
}

TEST(DiscountingSwapEngine, SettlementDateFlowsFollowTheIncludeFlag) {
    const Handle<YieldTermStructure> curve(curve_95());
    // The first flow falls on the reference date with discount 1, so the swap is worth 10 + 95 =
    // 105 with it and 95 without.
    const Leg leg{flow(today, 10.0), flow(in_one_year, 100.0)};
    // The today's-flows setting wins over the engine's flag, which wins over the settings'
    // reference-date flag; with none set the flow is left out. In the third row the engine's false
    // beats the settings' true, and in the fifth the today's-flows setting beats the engine's
    // false.
    struct Case {
        std::optional<bool> include;
        std::optional<bool> settings_flag;        // include_reference_date_events
        std::optional<bool> todays_cash_flows;    // include_todays_cash_flows
        Real expected;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, 95.0},
        {true, std::nullopt, std::nullopt, 105.0},
        {false, true, std::nullopt, 95.0},
        {std::nullopt, true, std::nullopt, 105.0},
        {false, std::nullopt, true, 105.0},  // today's flows kept whatever the engine says
        {true, std::nullopt, false, 95.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& k = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto s = settings_on();
        // Skipped when unset, so the default of a fresh Settings applies; the other setter takes
        // the optional itself.
        if (k.settings_flag) s->set_include_reference_date_events(*k.settings_flag);
        s->set_include_todays_cash_flows(k.todays_cash_flows);
        const auto swap = Swap::make({leg}, {false}, s);
        swap->set_pricing_engine(engine_on(curve, s, k.include));
        EXPECT_NEAR(swap->npv(), k.expected, 1e-12);
    }
}

TEST(DiscountingSwapEngine, FailuresNameTheirCause) {
    const auto s = settings_on();
    const auto swap = Swap::two_leg(Leg{flow(in_one_year, 1.0)}, Leg{flow(in_one_year + 200, 1.0)}, s);

    swap->set_pricing_engine(engine_on(Handle<YieldTermStructure>(), s));
    EXPECT_CORE_ERROR((void)swap->npv(), "discounting term structure handle is empty");
    // A failed valuation is not recorded as done, so the next call tries again and reports the
    // same cause.
    EXPECT_FALSE(swap->is_calculated());
    EXPECT_CORE_ERROR((void)swap->npv(), "discounting term structure handle is empty");

    // The curve ends between the two legs' flows.
    const auto short_curve = InterpolatedDiscountCurve<LogLinear>::make({today, in_one_year + 10}, {1.0, 0.95},
                                                                        act365, std::nullopt);
    // The curve's own message is captured instead of being copied here, so a change in its wording
    // does not break the check. Legs are numbered from 1 in the prefix added to it.
    std::string inner;
    try {
        (void)short_curve->discount_date(in_one_year + 200);
    } catch (const CoreError& e) {
        inner = e.message();
    }
    ASSERT_FALSE(inner.empty());
    swap->set_pricing_engine(engine_on(Handle<YieldTermStructure>(short_curve), s));
    EXPECT_CORE_ERROR((void)swap->npv(), "leg #2: " + inner);

    const Handle<YieldTermStructure> curve(curve_95());
    // Both dates precede the curve, and the settlement date is the one reported, so it is checked
    // before the npv date.
    swap->set_pricing_engine(engine_on(curve, s, std::nullopt, today - 1, today - 2));
    EXPECT_CORE_ERROR((void)swap->npv(), "settlement date (2024-01-14) before discount curve reference date (2024-01-15)");
    swap->set_pricing_engine(engine_on(curve, s, std::nullopt, std::nullopt, today - 2));
    EXPECT_CORE_ERROR((void)swap->npv(), "npv date (2024-01-13) before discount curve reference date (2024-01-15)");

    // A working engine clears the failure.
    swap->set_pricing_engine(engine_on(curve, s));
    EXPECT_NO_THROW((void)swap->npv());
    EXPECT_TRUE(swap->is_calculated());
}

TEST(DiscountingSwapEngine, CurveChangesReachTheSwapOnce) {
    const auto s = settings_on();
    const RelinkableHandle<YieldTermStructure> curve(curve_95());
    const auto swap = Swap::make({Leg{flow(in_one_year, 100.0)}}, {false}, s);
    swap->set_pricing_engine(engine_on(curve, s));
    auto counter = make_shared_cell<Counter>();
    swap->observable().register_observer(counter);
    EXPECT_NEAR(swap->npv(), 95.0, 1e-12);
    curve.link_to(FlatForward::with_rate(today, 0.0, act365, Compounding::Continuous, Frequency::Annual));
    // The relink passes through handle, engine and swap, yet the observer must see a single
    // update.
    EXPECT_EQ(counter->borrow()->count, 1);
    // At a rate of 0 the discount is 1, so 100 shows that the new curve is in use.
    EXPECT_NEAR(swap->npv(), 100.0, 1e-12);
}

}  // namespace discounting_swap_engine_test
}  // namespace orvane
