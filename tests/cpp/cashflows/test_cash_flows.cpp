/*
 * Checks the leg functions: present value, BPS, at-the-money rate, yield, duration, z-spread,
 * accrual and the dates of a leg. Legs are built from plain flows and fixed-rate coupons and
 * valued on flat curves or yields, so expected values can be written in closed form. Most calls
 * end with the same three optional arguments: whether flows on the settlement date count, the
 * settlement date, and the date the value is stated at. Left empty, the settlement date comes from
 * the settings and the value date follows the settlement date. Solver tests go the other way, from
 * a price back to the yield or spread behind it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/fixed_rate_coupon.hpp"
#include "core/cashflows/simple_cash_flow.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/discount_curve.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cash_flows_test {

const Date today(15, Month::January, 2024);
// This is 14 January 2025, since the span contains 29 February 2024; adding a calendar year would
// give a time slightly above 1.
const Date in_one_year = today + 365;  // exactly one Actual/365 (Fixed) year
const DayCounter act365 = Actual365Fixed::make();

// Passing std::nullopt leaves the evaluation date unset, so a call that falls back on it fails.
std::shared_ptr<Settings> settings_on(std::optional<Date> d = today) {
    auto s = Settings::make();
    if (d) s->set_evaluation_date(*d);
    return s;
}

std::shared_ptr<CashFlow> flow(Date d, Real amount) { return SimpleCashFlow::make(d, amount); }

// The coupon pays on its accrual end date, so one date serves both discounting and accrual.
std::shared_ptr<FixedRateCoupon> coupon(Date start, Date end, Real nominal, Real rate,
                                        std::optional<Date> ex_coupon = std::nullopt,
                                        Compounding compounding = Compounding::Simple) {
    return FixedRateCoupon::make(CouponBase(end, nominal, start, end, std::nullopt, std::nullopt, ex_coupon),
                                 InterestRate(act365, compounding, Frequency::Annual, rate));
}

InterestRate yield(Real r, Compounding c, Frequency f = Frequency::Annual) { return InterestRate(act365, c, f, r); }

// With continuous compounding the discount is exp(−rate · t), with t in Actual/365 years from the
// reference date.
Handle<YieldTermStructure> flat_handle(Real rate, Date reference = today) {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference, rate, act365, Compounding::Continuous, Frequency::Annual));
}

// The message a callable fails with.
template <class F>
std::string message_of(F&& f) {
    // Only a CoreError is turned into text; other exceptions pass through and fail the test.
    // Callers that use the text as an expectation should rule out "no error" first.
    try {
        f();
    } catch (const CoreError& e) {
        return e.message();
    }
    return "no error";
}

// Without flows there is no date to report, so date queries fail, while sums and the measures
// built on them are 0. These zeroes come back before the evaluation date is asked for, as the
// settings here have none.
TEST(CashFlows, EmptyLegGivesZeroesAndRefusesDates) {
    const auto s = settings_on(std::nullopt);  // nothing may need the evaluation date
    const Leg leg;
    const auto curve = flat_handle(0.04);
    const auto y = yield(0.05, Compounding::Continuous);
    EXPECT_CORE_ERROR((void)CashFlows::start_date(leg), "empty leg");
    EXPECT_CORE_ERROR((void)CashFlows::maturity_date(leg), "empty leg");
    EXPECT_EQ(CashFlows::npv(leg, *curve.current_link(), *s, {}, {}, {}), 0.0);
    EXPECT_EQ(CashFlows::atm_rate(leg, *curve.current_link(), *s, {}, {}, {}), 0.0);
    EXPECT_EQ(CashFlows::npv_at_yield(leg, y, *s, {}, {}, {}), 0.0);
    EXPECT_EQ(CashFlows::bps_at_yield(leg, y, *s, {}, {}, {}), 0.0);
    EXPECT_EQ(CashFlows::accrued_amount(leg, *s, {}, {}), 0.0);
    EXPECT_FALSE(CashFlows::next_cash_flow(leg, *s, {}, {}).has_value());
    // Every kind, Macaulay at a continuous yield included.
    for (const auto kind : {DurationType::Simple, DurationType::Macaulay, DurationType::Modified})
        EXPECT_EQ(CashFlows::duration(leg, y, kind, *s, {}, {}, {}), 0.0);
    // The NaN spread is not refused here either: an empty leg returns 0 before the spread is
    // checked for being finite.
    EXPECT_EQ(CashFlows::npv_at_z_spread(leg, curve, std::nan(""), Compounding::Continuous, Frequency::Annual, *s,
                                         {}, {}, {}),
              0.0);

    // The solver calls below get settings with an evaluation date, unlike the calls above.
    const auto dated = settings_on();
    EXPECT_CORE_ERROR(
        (void)CashFlows::solve_yield(leg, 0.0, act365, Compounding::Compounded, Frequency::Annual, *dated, {}, {}, {}),
        "the given cash flows cannot result in the given market price (0) due to their sign");
    // A target of 0 is met at the guess at once; any other cannot be bracketed.
    EXPECT_EQ(CashFlows::z_spread(leg, 0.0, curve, Compounding::Continuous, Frequency::Annual, *dated, {}, {}, {},
                                  std::nullopt, std::nullopt, 0.02),
              0.02);
    EXPECT_THROW((void)CashFlows::z_spread(leg, 1.0, curve, Compounding::Continuous, Frequency::Annual, *dated, {},
                                           {}, {}),
                 CoreError);
}

TEST(CashFlows, SettlementDateFallsBackOnTheEvaluationDate) {
    const auto s = settings_on(std::nullopt);
    const Leg leg{flow(in_one_year, 100.0)};
    const auto curve = flat_handle(0.04);
    EXPECT_CORE_ERROR((void)CashFlows::npv(leg, *curve.current_link(), *s, {}, {}, {}),
                      "no evaluation date set: an event needs a reference date");
    // With an explicit settlement date the evaluation date is not needed, and the value date
    // follows the settlement date, giving 100 · exp(−0.04).
    EXPECT_NEAR(CashFlows::npv(leg, *curve.current_link(), *s, {}, today, {}), 100.0 * std::exp(-0.04), 1e-12);
}

TEST(CashFlows, AtmRate) {
    const auto s = settings_on();
    const auto curve = flat_handle(0.04);
    // Only a non-coupon flow: a zero numerator gives 0 before the BPS is looked at.
    const Leg redemption{flow(in_one_year, 100.0)};
    EXPECT_EQ(CashFlows::atm_rate(redemption, *curve.current_link(), *s, {}, {}, {}), 0.0);
    // The leg is worth about 96.08, so a target of 50 leaves a non-zero numerator over a BPS of 0,
    // as no coupon is present.
    EXPECT_CORE_ERROR((void)CashFlows::atm_rate(redemption, *curve.current_link(), *s, {}, {}, {}, 50.0),
                      "null bps: impossible atm rate");
    // Simple coupons are linear in the rate: their own rate comes back.
    const Leg coupons{coupon(today, today + 182, 1e6, 0.03), coupon(today + 182, in_one_year, 1e6, 0.03)};
    // The rate is the coupons' value divided by their BPS. The two periods of 182 and 183 days
    // differ in length, but each value is proportional to the same 0.03.
    EXPECT_NEAR(CashFlows::atm_rate(coupons, *curve.current_link(), *s, {}, {}, {}), 0.03, 1e-13);
    // Priced to the value of the non-coupon flows: the coupons must pay nothing.
    Leg bond = coupons;
    bond.push_back(flow(in_one_year, 1e6));
    // The target is computed with the same product of amount and discount as the redemption's own
    // value, so the difference is exactly 0 and the comparison can be exact.
    const Real redemption_value = 1e6 * curve.current_link()->discount_date(in_one_year);
    EXPECT_EQ(CashFlows::atm_rate(bond, *curve.current_link(), *s, {}, {}, {}, redemption_value), 0.0);
}

TEST(CashFlows, MeasureGathersEverySumInOnePass) {
    const auto s = settings_on();
    const auto curve = flat_handle(0.04).current_link();
    const auto c = coupon(today, in_one_year, 1e6, 0.05);
    // A flow dated on the settlement date is left out unless the include flag is true.
    const Leg leg{c, flow(in_one_year, 1e6), flow(today, 7.0)};  // today's flow has occurred by default
    const Real d = curve->discount_date(in_one_year);
    const auto m = CashFlows::measure(leg, *curve, *s, {}, {}, {});
    EXPECT_NEAR(m.npv, d * (c->amount() + 1e6), 1e-6);
    // The BPS is the leg's sensitivity to a whole unit of rate, nominal · year fraction ·
    // discount, without the factor of 0.0001; the year fraction here is 1.
    EXPECT_NEAR(m.bps, d * 1e6 * 1.0, 1e-6);
    // Only the redemption counts: the coupon is excluded by its type, and today's flow by its
    // date.
    EXPECT_NEAR(m.non_coupon_npv, d * 1e6, 1e-6);
    // No value date was given, so it equals the settlement date, which is also the curve's
    // reference date, where the discount is 1.
    EXPECT_EQ(m.npv_date_discount, 1.0);
    // Included on request; a later npv date moves the value forward.
    const auto with_today = CashFlows::measure(leg, *curve, *s, true, {}, {});
    // The extra flow is paid on the curve's reference date, so it adds its full 7.0 undiscounted.
    EXPECT_NEAR(with_today.npv - m.npv, 7.0, 1e-9);
    const Date later = today + 100;
    // Dividing by the discount to the later date restates the value as of that date, which makes
    // it larger when rates are positive.
    EXPECT_NEAR(CashFlows::npv(leg, *curve, *s, {}, {}, later), m.npv / curve->discount_date(later), 1e-6);
}

TEST(CashFlows, ExCouponFlowSkippedByValuationsButMovesTheYieldChain) {
    const Date settlement(25, Month::June, 2024);
    const auto s = settings_on(settlement);
    const Date jan(1, Month::January, 2024), jul(1, Month::July, 2024), jan25(1, Month::January, 2025);
    // Settlement on 25 June falls after the ex-coupon date of 20 June, so a buyer does not receive
    // this coupon although it is paid later, on 1 July.
    const auto ex = coupon(jan, jul, 100.0, 0.04, Date(20, Month::June, 2024));
    const auto next = coupon(jul, jan25, 100.0, 0.04);
    const Leg both{ex, next};
    const Leg alone{next};
    const auto curve = flat_handle(0.03, settlement).current_link();

    // On a curve each discount depends on the payment date alone, so a skipped flow leaves no
    // trace and both legs agree.
    EXPECT_DOUBLE_EQ(CashFlows::npv(both, *curve, *s, {}, {}, {}), CashFlows::npv(alone, *curve, *s, {}, {}, {}));
    EXPECT_DOUBLE_EQ(CashFlows::measure(both, *curve, *s, {}, {}, {}).bps,
                     CashFlows::measure(alone, *curve, *s, {}, {}, {}).bps);

    // Simple compounding multiplies the step factors, so the zero-amount stop
    // on 1 July shows: 6 days, then 184 days, against 190 days in one step.
    const auto y = yield(0.05, Compounding::Simple);
    const Real r = 0.05;
    const Real a = next->amount();
    // The second coupon's amount is divided by both step factors, although the first coupon adds
    // nothing to the value.
    EXPECT_NEAR(CashFlows::npv_at_yield(both, y, *s, {}, {}, {}), a / (1.0 + r * 6 / 365) / (1.0 + r * 184 / 365),
                1e-12);
    EXPECT_NEAR(CashFlows::npv_at_yield(alone, y, *s, {}, {}, {}), a / (1.0 + r * 190 / 365), 1e-12);
    const auto flows = CashFlows::discounted_flows(both, y, *s, {}, {}, {});
    ASSERT_EQ(flows.size(), 2u);
    // The ex-coupon flow keeps its place in the result with a zero amount, so positions still
    // match the leg's flows.
    EXPECT_EQ(flows[0].amount, 0.0);
    EXPECT_NEAR(flows[0].time, 6.0 / 365, 1e-15);
    // Times are counted from settlement, 6 + 184 = 190 days, and not from the previous flow.
    EXPECT_NEAR(flows[1].time, 190.0 / 365, 1e-15);
    // The flat-curve BPS skips it too.
    EXPECT_DOUBLE_EQ(CashFlows::bps_at_yield(both, y, *s, {}, {}, {}), CashFlows::bps_at_yield(alone, y, *s, {}, {}, {}));
}

// The NPV multiplies one factor for each step between flows, while discounted_flows() takes a
// single factor over the whole time. The two agree when a factor over two years is the product of
// two one-year factors, which simple compounding breaks: 1.05 · 1.05 = 1.1025 against 1.10.
TEST(CashFlows, YieldChainAndDiscountedFlowsDifferOnlyUnderSimpleCompounding) {
    const auto s = settings_on();
    const Leg leg{flow(in_one_year, 5.0), flow(in_one_year + 365, 105.0)};
    struct Case {
        Compounding compounding;
        bool differ;
    } cases[] = {{Compounding::Simple, true}, {Compounding::Compounded, false}, {Compounding::Continuous, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.compounding));
        const auto y = yield(0.05, k.compounding);
        const Real chain = CashFlows::npv_at_yield(leg, y, *s, {}, {}, {});
        Real sum = 0.0;
        // Summing the separately discounted flows gives about 100.22 under simple compounding,
        // against 100 from the chain.
        for (const auto& f : CashFlows::discounted_flows(leg, y, *s, {}, {}, {})) sum += f.amount * f.discount;
        if (k.differ) {
            EXPECT_NEAR(chain, 5.0 / 1.05 + 105.0 / (1.05 * 1.05), 1e-12);
            EXPECT_NEAR(sum, 5.0 / 1.05 + 105.0 / 1.1, 1e-12);
        } else {
            EXPECT_NEAR(chain, sum, 1e-12);
        }
    }
}

TEST(CashFlows, YieldAndDurationsOfASingleFlow) {
    const auto s = settings_on();
    const Leg leg{flow(in_one_year, 105.0)};
    // The yield solves 105 / (1 + y) = 100.
    const Real y = CashFlows::solve_yield(leg, 100.0, act365, Compounding::Compounded, Frequency::Annual, *s, {}, {},
                                          {});
    EXPECT_NEAR(y, 0.05, 1e-9);

    const auto annual = yield(0.05, Compounding::Compounded);
    EXPECT_NEAR(CashFlows::npv_at_yield(leg, annual, *s, {}, {}, {}), 100.0, 1e-12);
    // For one flow after a year this is t / (1 + y) = 1 / 1.05.
    EXPECT_NEAR(CashFlows::duration(leg, annual, DurationType::Modified, *s, {}, {}, {}), 0.9523809523809523, 1e-14);
    // Macaulay is the Modified duration times 1 + y / frequency, which brings 0.95238 back to the
    // flow's time of 1.
    EXPECT_NEAR(CashFlows::duration(leg, annual, DurationType::Macaulay, *s, {}, {}, {}), 1.0, 1e-14);
    EXPECT_NEAR(CashFlows::duration(leg, annual, DurationType::Simple, *s, {}, {}, {}), 1.0, 1e-14);
    // Under continuous compounding the derivative of exp(−y · t) brings down only t, so there is
    // no division by 1 + y.
    EXPECT_NEAR(CashFlows::duration(leg, yield(0.05, Compounding::Continuous), DurationType::Modified, *s, {}, {}, {}),
                1.0, 1e-14);
    EXPECT_CORE_ERROR((void)CashFlows::duration(leg, yield(0.05, Compounding::Continuous), DurationType::Macaulay, *s,
                                                {}, {}, {}),
                      "compounded rate required for a Macaulay duration");
    // Amounts worth nothing: 0 for every kind once the kind's check passed.
    const Leg nothing{flow(in_one_year, 0.0)};
    // The duration divides by the value of the leg, which is 0 here, so this case has to be
    // answered before the division.
    EXPECT_EQ(CashFlows::duration(nothing, annual, DurationType::Modified, *s, {}, {}, {}), 0.0);
}

// The Modified duration of a Simple yield weighs each flow by t times the
// squared discount: B² is formed first, then scaled by t.
TEST(CashFlows, ModifiedDurationOfASimpleYieldSquaresTheDiscountFirst) {
    // For B = 1 / (1 + r · t) the slope is −t · B², hence the squared discount in the weights.
    const auto s = settings_on();
    const Leg leg{flow(today + 30, 100.0), flow(today + 60, 3.0)};
    for (const Real r : {0.0037, 0.0074, 0.0407}) {
        // Both flows fall within the first annual period, where the simple-then-compounded rule
        // still uses the simple factor, so the two rules share one expected value.
        for (const auto c : {Compounding::Simple, Compounding::SimpleThenCompounded}) {
            const auto y = yield(r, c);
            Real p = 0.0;
            Real weighted = 0.0;
            for (const auto& f : CashFlows::discounted_flows(leg, y, *s, {}, {}, {})) {
                p += f.amount * f.discount;
                // The inner brackets matter, since floating-point products depend on grouping and
                // the comparison below is exact.
                weighted += f.amount * (f.time * (f.discount * f.discount));
            }
            EXPECT_EQ(CashFlows::duration(leg, y, DurationType::Modified, *s, {}, {}, {}), weighted / p) << r;
        }
    }
}

TEST(CashFlows, SolveYieldRefusesPricesTheSignsCannotReach) {
    const auto s = settings_on();
    const Leg positive{flow(in_one_year, 5.0), flow(in_one_year + 365, 105.0)};
    // Positive flows have a positive value at each admissible yield, so a price of zero or less
    // has no solution and is refused before the search starts.
    EXPECT_CORE_ERROR((void)CashFlows::solve_yield(positive, 0.0, act365, Compounding::Compounded, Frequency::Annual,
                                                   *s, {}, {}, {}),
                      "the given cash flows cannot result in the given market price (0) due to their sign");
    EXPECT_CORE_ERROR((void)CashFlows::solve_yield(positive, -10.0, act365, Compounding::Compounded,
                                                   Frequency::Annual, *s, {}, {}, {}),
                      "the given cash flows cannot result in the given market price (-10) due to their sign");
    // An investment and its returns: the price 0 is reachable.
    const Leg irr{flow(today + 1, -100.0), flow(in_one_year + 1, 110.0)};
    // The value date is the investment's date, so the −100 is undiscounted and 110 / (1 + y) = 100
    // gives 10%. The investment is dated after settlement; on the settlement date it would be left
    // out by default.
    EXPECT_NEAR(CashFlows::solve_yield(irr, 0.0, act365, Compounding::Compounded, Frequency::Annual, *s, {}, {},
                                       today + 1),
                0.10, 1e-9);
}

// An error thrown while a trial rate is valued must reach the caller with that rate and the
// original cause, not as a general solver failure.
TEST(CashFlows, ObjectiveErrorsAreReportedInPlaceOfTheSolversMessage) {
    const auto s = settings_on();
    const Leg leg{flow(in_one_year, 105.0)};
    // Valued at a date after the flow, which is still to come at settlement:
    // a negative time at every trial yield, the first being the guess.
    const std::string negative_time = message_of([] { (void)yield(0.05, Compounding::Simple).compound_factor(-1.0); });
    // Without this stop, a call that succeeded would put "no error" into the messages expected
    // below.
    ASSERT_NE(negative_time, "no error");
    // No guess is given, so the first trial is at the default of 0.05; the next call passes 0.02,
    // and the reported yield follows it.
    EXPECT_CORE_ERROR_IN((void)CashFlows::solve_yield(leg, 100.0, act365, Compounding::Simple, Frequency::Annual, *s,
                                                      {}, today, in_one_year + 365),
                         "core/cashflows/cash_flows.cpp", "valuation at yield 0.05 failed: " + negative_time);
    EXPECT_CORE_ERROR_IN((void)CashFlows::solve_yield(leg, 100.0, act365, Compounding::Simple, Frequency::Annual, *s,
                                                      {}, today, in_one_year + 365, {}, {}, 0.02),
                         "core/cashflows/cash_flows.cpp", "valuation at yield 0.02 failed: " + negative_time);

    // A curve that ends before the flow: the range error of the first trial.
    const auto short_curve = InterpolatedDiscountCurve<LogLinear>::make({today, today + 100}, {1.0, 0.99}, act365,
                                                                        std::nullopt);
    const Handle<YieldTermStructure> handle(short_curve);
    const std::string range = message_of([&] { (void)short_curve->discount_date(in_one_year); });
    // The curve ends after 100 days, 100 / 365 = 0.27397, while the flow is at time 1.
    EXPECT_EQ(range, "time (1) is past max curve time (0.273972602739726)");
    // The z-spread search starts from 0 when no guess is given.
    EXPECT_CORE_ERROR_IN((void)CashFlows::z_spread(leg, 100.0, handle, Compounding::Continuous, Frequency::Annual, *s,
                                                   {}, {}, {}),
                         "core/cashflows/cash_flows.cpp", "valuation at z-spread 0 failed: " + range);
    EXPECT_CORE_ERROR_IN((void)CashFlows::z_spread(leg, 100.0, handle, Compounding::Continuous, Frequency::Annual, *s,
                                                   {}, {}, {}, {}, {}, -0.25),
                         "core/cashflows/cash_flows.cpp", "valuation at z-spread -0.25 failed: " + range);
    // A direct valuation makes no trials, so the curve's message comes through without the prefix
    // naming a spread.
    EXPECT_CORE_ERROR((void)CashFlows::npv_at_z_spread(leg, handle, 0.01, Compounding::Continuous, Frequency::Annual,
                                                       *s, {}, {}, {}),
                      range);
}

// 1.25% a year on 100 for 35 years from 15 June 2023, settled on 15 January
// 2024: the last flow is 34.44 Actual/365 years away, so a simple factor over
// the accumulated time, as the duration takes it, is not positive below
// about -2.9%, while each one-year step of the NPV chain still is.
Leg thirty_five_years() {
    const Date start(15, Month::June, 2023);
    Leg leg;
    // The first coupon began before settlement but pays afterwards, so all 35 coupons are still to
    // come.
    for (int k = 0; k < 35; ++k)
        leg.push_back(coupon(start + Period(k, TimeUnit::Years), start + Period(k + 1, TimeUnit::Years), 100.0,
                             0.0125));
    // The principal falls on the last coupon's date, so the NPV chain has a step of zero length
    // between the two.
    leg.push_back(flow(start + Period(35, TimeUnit::Years), 100.0));
    return leg;
}

// A round trip: each yield is turned into an NPV, and the solver must recover the yield from that
// NPV. The rows reach far below zero, where a factor over the total time would turn negative while
// the factors of the single steps stay positive.
TEST(CashFlows, SolveYieldFindsEveryYieldTheNpvIsTakenAt) {
    const auto s = settings_on();
    const Leg leg = thirty_five_years();
    struct Case {
        Compounding c;
        Frequency f;
        Real y;
    };
    // For the compounded rows the limit is −f: semiannual −0.9 leaves a base of 1 − 0.45 = 0.55,
    // and monthly −0.99 leaves 1 − 0.0825 = 0.9175.
    const Case cases[] = {
        // a trial at -3% used to end these solves on a negative simple factor
        {Compounding::Simple, Frequency::Annual, -0.01},
        {Compounding::Simple, Frequency::Annual, -0.028},
        {Compounding::Simple, Frequency::Annual, -0.029},
        // below the duration's edge: only the NPV's own chain has a slope
        {Compounding::Simple, Frequency::Annual, -0.05},
        {Compounding::Simple, Frequency::Annual, -0.5},
        {Compounding::CompoundedThenSimple, Frequency::Annual, -0.0289},
        {Compounding::CompoundedThenSimple, Frequency::Semiannual, -0.2},
        {Compounding::SimpleThenCompounded, Frequency::Semiannual, -0.5},
        // 1 + y/f must stay positive
        {Compounding::Compounded, Frequency::Annual, -0.5},
        {Compounding::Compounded, Frequency::Semiannual, -0.9},
        {Compounding::Compounded, Frequency::Monthly, -0.99},
        {Compounding::Continuous, Frequency::Annual, -0.2},
        {Compounding::Simple, Frequency::Annual, 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt("rule {} freq {} yield {}", static_cast<int>(c.c), c.f, c.y));
        const Real npv = CashFlows::npv_at_yield(leg, yield(c.y, c.c, c.f), *s, {}, {}, {});
        const Real solved = CashFlows::solve_yield(leg, npv, act365, c.c, c.f, *s, {}, {}, {});
        EXPECT_NEAR(solved, c.y, 2e-10);
        // The NPVs are compared as a ratio because they differ hugely in size: at an annual yield
        // of −50% the last flow alone is worth over 10¹², where an absolute tolerance would mean
        // nothing.
        EXPECT_NEAR(CashFlows::npv_at_yield(leg, yield(solved, c.c, c.f), *s, {}, {}, {}) / npv, 1.0, 1e-8);
    }
}

// A guess whose growth factor is not positive must not end the solve: it is moved to the lowest
// usable yield and the search goes up from there.
TEST(CashFlows, SolveYieldStartsAGuessBelowTheEdgeAtTheEdge) {
    const auto s = settings_on();
    const Leg leg{flow(in_one_year, 105.0)};
    // a simple yield of -2 has no growth over the year; the solve moves up
    EXPECT_NEAR(CashFlows::solve_yield(leg, 100.0, act365, Compounding::Simple, Frequency::Annual, *s, {}, {}, {},
                                       std::nullopt, std::nullopt, -2.0),
                0.05, 1e-10);
    // At quarterly compounding the base 1 + y / 4 is positive only above −4, so −7 is out of
    // range. The root is the quarterly rate that grows to 1.05 in a year, about 0.0491.
    EXPECT_NEAR(CashFlows::solve_yield(leg, 100.0, act365, Compounding::Compounded, Frequency::Quarterly, *s, {}, {},
                                       {}, std::nullopt, std::nullopt, -7.0),
                4.0 * (std::pow(1.05, 0.25) - 1.0), 1e-10);
    // a price no yield reaches: the solve stays at the edge of the one-year
    // steps and cannot bracket
    const Leg two{flow(in_one_year, 105.0), flow(in_one_year + 365, 105.0)};
    // Taken over a step of one year and not over the leg's two years, because the NPV chain needs
    // only the factor of each step to be positive: the simple factor 1 + y then allows yields down
    // to about −1, not −0.5.
    const Real edge = *InterestRate::lowest_rate_with_positive_factor(Compounding::Simple, Frequency::Annual, 1.0);
    const std::string message = message_of([&] {
        (void)CashFlows::solve_yield(two, 1e300, act365, Compounding::Simple, Frequency::Annual, *s, {}, {}, {});
    });
    // Only the start of the message is compared. It shows that the lower end of the bracket stayed
    // at the edge, while the upper end depends on the solver's steps.
    EXPECT_TRUE(message.starts_with(
        fmt("unable to bracket root in 100 function evaluations (last bracket attempt: f[{}, ", edge)))
        << message;
}

TEST(CashFlows, ZSpreadOverAFlatCurve) {
    const auto s = settings_on();
    const Leg leg{flow(in_one_year, 100.0)};
    const auto curve = flat_handle(0.04);
    // Continuous rates add, so a spread of 0.01 over the 4% curve discounts at 5%.
    const Real price = 100.0 * std::exp(-0.05);
    EXPECT_NEAR(CashFlows::npv_at_z_spread(leg, curve, 0.01, Compounding::Continuous, Frequency::Annual, *s, {}, {}, {}),
                price, 1e-12);
    EXPECT_NEAR(CashFlows::z_spread(leg, price, curve, Compounding::Continuous, Frequency::Annual, *s, {}, {}, {}),
                0.01, 1e-9);
    // With a flow in the leg a spread that is not finite is refused, whereas the empty leg
    // accepted one.
    EXPECT_CORE_ERROR((void)CashFlows::npv_at_z_spread(leg, curve, INFINITY, Compounding::Continuous,
                                                       Frequency::Annual, *s, {}, {}, {}),
                      "z-spread must be finite");
    // The target is checked as well, as a NaN would make every comparison in a root search false.
    EXPECT_CORE_ERROR((void)CashFlows::z_spread(leg, std::nan(""), curve, Compounding::Continuous, Frequency::Annual,
                                                *s, {}, {}, {}),
                      "target NPV must be finite");
}

TEST(CashFlows, DatesNextFlowAndAccruedAmount) {
    const auto s = settings_on();
    const Date start = today - 30;
    const auto first = coupon(start, today + 152, 1000.0, 0.05);
    const auto second = coupon(today + 152, today + 335, 1000.0, 0.05);
    // The first flow was paid yesterday; it stays in the leg to show that past flows are passed
    // over without being removed.
    const Leg leg{flow(today - 1, 3.0), first, second, flow(today + 335, 1000.0)};
    // The start is the first coupon's accrual start, 30 days back, which is earlier than any
    // payment in the leg.
    EXPECT_EQ(CashFlows::start_date(leg), start);
    EXPECT_EQ(CashFlows::maturity_date(leg), today + 335);
    // The result is a position in the leg and not a flow: position 0 has been paid, so the first
    // coupon at 1 is next.
    EXPECT_EQ(CashFlows::next_cash_flow(leg, *s, {}, {}), std::optional<std::size_t>(1));
    // Only the coupon paid next accrues: 30 days of 5% on 1000, about 4.11. The second coupon's
    // period has not begun.
    EXPECT_NEAR(CashFlows::accrued_amount(leg, *s, {}, {}), 1000.0 * 0.05 * 30 / 365, 1e-10);
    // After the last payment nothing is next and nothing accrues.
    EXPECT_FALSE(CashFlows::next_cash_flow(leg, *s, {}, today + 400).has_value());
    // A settlement date past the end gives 0 and no error, so a finished leg can still be queried.
    EXPECT_EQ(CashFlows::accrued_amount(leg, *s, {}, today + 400), 0.0);
}

}  // namespace cash_flows_test
}  // namespace orvane
