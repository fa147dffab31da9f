/*
 * Tests the public queries of a yield term structure through a small curve whose discount factor
 * is exp(-r t). The curve also records each time at which it is evaluated, so a test can check
 * which points a query reads and that a refused query never reached the curve. Discount, zero rate
 * and forward rate are asked for by date and by time, and the order of the checks is pinned
 * through the error text. Numbers are compared exactly where the formula itself is under test,
 * otherwise within rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/period.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace yield_ts_test {

// exp(-r t), recording the times at which it is evaluated.
class ExpCurve final : public YieldTermStructure {
public:
    // The day counter is optional so that a curve without one can be built; the errors for that
    // case are tested below. The curve is fixed to a reference date and does not follow an
    // evaluation date.
    ExpCurve(Date reference, std::optional<DayCounter> dc, Date max_date, Real rate = 0.05)
        : base_(TermStructureBase::with_reference_date(reference, std::nullopt, std::move(dc))),
          max_date_(max_date),
          rate_(rate) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    [[nodiscard]] Date max_date() const override { return max_date_; }
    [[nodiscard]] Real discount_impl(Real t) const override {
        // Recorded before the value is computed, so even an evaluation whose result is then
        // refused leaves its time here.
        calls.push_back(t);
        return std::exp(-rate_ * t);
    }
    // Mutable because discount_impl is const. Times are kept in call order, and tests clear the
    // list before checking a second query.
    mutable std::vector<Real> calls;

private:
    TermStructureBase base_;
    Date max_date_;
    Real rate_;
};

// The curve covers 3652 days, which is about 10.005 years under Actual/365 (Fixed). Time 20 is
// therefore out of range, and LAST + 1 is the first date refused.
const Date REF(15, Month::March, 2024);
const Date LAST(15, Month::March, 2034);

// Returns a new curve on each call, so every test starts with an empty record.
std::shared_ptr<ExpCurve> curve(std::optional<DayCounter> dc = Actual365Fixed::make(), Date reference = REF) {
    return std::make_shared<ExpCurve>(reference, std::move(dc), LAST);
}

}  // namespace yield_ts_test

namespace {

using yield_ts_test::curve;
using yield_ts_test::LAST;
using yield_ts_test::REF;
using termstructure_testing::CONT;
using termstructure_testing::NOFREQ;

TEST(YieldTermStructure, DiscountChecksTheRangeThenEvaluates) {
    auto c = curve();
    EXPECT_EQ(c->discount(0.0), 1.0);
    EXPECT_DOUBLE_EQ(c->discount(2.0), std::exp(-0.1));
    // Permission to extrapolate applies to the far end only; a negative time is refused even with
    // the flag set.
    EXPECT_CORE_ERROR((void)c->discount(-0.5, true), "negative time (-0.5) given");
    EXPECT_CORE_ERROR((void)c->discount(20.0), fmt("time (20) is past max curve time ({})", c->max_time()));
    EXPECT_DOUBLE_EQ(c->discount(20.0, true), std::exp(-1.0));
    // The two refused calls left no entry, so the range check runs before the curve is evaluated.
    // The second 20 was allowed by the flag.
    EXPECT_EQ(c->calls, (std::vector<Real>{0.0, 2.0, 20.0}));
}

TEST(YieldTermStructure, DateAndTimeFormsAgree) {
    auto c = curve();
    // 730 days divided by 365 is exactly 2.0, so the date and time forms can be compared directly.
    const Date d = REF + 730;
    EXPECT_EQ(c->discount_date(d), c->discount(2.0));
    EXPECT_EQ(c->discount_date(REF), 1.0);
    const InterestRate z = c->zero_rate_date(d, Actual365Fixed::make(), CONT, NOFREQ);
    EXPECT_DOUBLE_EQ(z.rate(), c->zero_rate(2.0, CONT, NOFREQ).rate());
    // Accrued between dates under another day counter: a different number.
    const InterestRate z360 = c->zero_rate_date(d, Actual360::make(), CONT, NOFREQ);
    // The discount factor comes from the curve's own time, exponent 0.05 * 2 = 0.1, but the rate
    // is spread over the accrual time of the day counter passed in: 0.1 / (730 / 360) is about
    // 4.93%.
    EXPECT_NEAR(z360.rate(), 0.1 / (730.0 / 360.0), 1e-15);
    EXPECT_EQ(z360.day_counter().name(), "Actual/360");
    // Without a date there is no day counter to pass, so the result carries the curve's own.
    EXPECT_EQ(c->zero_rate(2.0, CONT, NOFREQ).day_counter().name(), "Actual/365 (Fixed)");
}

TEST(YieldTermStructure, DateBeforeTheReferenceIsANegativeTime) {
    auto c = curve();
    const Date before = REF - 1;
    const std::string msg = fmt("negative time ({}) given", -1.0 / 365.0);
    EXPECT_CORE_ERROR((void)c->discount_date(before, true), msg);
    EXPECT_CORE_ERROR((void)c->zero_rate_date(before, Actual365Fixed::make(), CONT, NOFREQ, true), msg);
    // The second date is well inside the curve; the earlier one alone causes the failure.
    EXPECT_CORE_ERROR((void)c->forward_rate_between(before, REF + 10, Actual365Fixed::make(), CONT, NOFREQ, true),
                      msg);
    EXPECT_TRUE(c->calls.empty());
}

TEST(YieldTermStructure, DateBeforeTheReferenceFailsEvenAtTimeZero) {
    // Under 30/360 the day before a 31st maps to t = 0; it must still fail.
    const DayCounter bond_basis = Thirty360::with_convention(Thirty360::Convention::BondBasis);
    const Date ref(31, Month::January, 2024);
    const Date before(30, Month::January, 2024);
    auto c = curve(bond_basis, ref);
    // Confirms the premise of the test: 30 and 31 January both count as day 30, so the times
    // coincide and only a comparison of dates can tell them apart.
    ASSERT_EQ(c->time_from_reference(before), 0.0);
    const std::string msg = fmt("negative time ({}) given", c->time_from_reference(before));
    EXPECT_CORE_ERROR((void)c->discount_date(before), msg);
    EXPECT_CORE_ERROR((void)c->zero_rate_date(before, bond_basis, CONT, NOFREQ), msg);
    EXPECT_CORE_ERROR((void)c->forward_rate_between(before, ref + 30, bond_basis, CONT, NOFREQ), msg);
    EXPECT_CORE_ERROR((void)c->forward_rate_period(before, Period(1, TimeUnit::Months), bond_basis, CONT, NOFREQ),
                      msg);
    // Equal dates take the instantaneous path, which checks the date itself and so words its error
    // with dates instead of times.
    EXPECT_CORE_ERROR((void)c->forward_rate_between(before, before, bond_basis, CONT, NOFREQ),
                      "date (2024-01-30) before reference date (2024-01-31)");
    EXPECT_TRUE(c->calls.empty());
    // The day counter is still checked first.
    auto no_dc = curve(std::nullopt, ref);
    EXPECT_CORE_ERROR((void)no_dc->discount_date(before), "no day counter provided for this term structure");
}

TEST(YieldTermStructure, ZeroRateAtTimeZeroReadsTheFirstStep) {
    auto c = curve();
    // A rate over zero time would be zero divided by zero, so time 0 is answered with the rate
    // over a step of 1e-4. Negative zero must count as zero and not as a negative time.
    const Real at_dt = c->zero_rate(1e-4, CONT, NOFREQ).rate();
    EXPECT_EQ(c->zero_rate(0.0, CONT, NOFREQ).rate(), at_dt);
    EXPECT_EQ(c->zero_rate(-0.0, CONT, NOFREQ).rate(), at_dt);
    // Dividing by 1e-4 enlarges the rounding of the discount factor ten thousand times, which is
    // why the tolerance is 1e-12 and not 1e-15.
    EXPECT_NEAR(at_dt, 0.05, 1e-12);
    // At the reference date, over 1e-4 whatever day counter is passed.
    const InterestRate z = c->zero_rate_date(REF, Actual360::make(), Compounding::Simple, NOFREQ);
    // The simple rate is the compound factor minus one over the step. Actual/360 labels the result
    // but does not change the length of the step.
    EXPECT_EQ(z.rate(), (1.0 / std::exp(-0.05 * 1e-4) - 1.0) / 1e-4);
    EXPECT_EQ(z.day_counter().name(), "Actual/360");
}

TEST(YieldTermStructure, ZeroRateNeedsADayCounterFirst) {
    auto c = curve(std::nullopt);
    // The time is negative here, and the forward below has its times reversed, yet both report the
    // day counter, which shows that it is checked first.
    EXPECT_CORE_ERROR((void)c->zero_rate(-1.0, CONT, NOFREQ), "no day counter provided for this term structure");
    EXPECT_CORE_ERROR((void)c->forward_rate(2.0, 1.0, CONT, NOFREQ), "no day counter provided for this term structure");
}

TEST(YieldTermStructure, InstantaneousForwardBetweenDatesUsesAFixedStep) {
    auto c = curve();
    const DayCounter dc = Actual365Fixed::make();
    (void)c->forward_rate_between(REF, REF, dc, CONT, NOFREQ);
    // The window is normally centred on the date, but half a step before the reference would be
    // negative, so it starts at 0 and keeps its full width.
    EXPECT_EQ(c->calls, (std::vector<Real>{0.0, 1e-4}));

    // At the last date both ends are evaluated with extrapolation.
    c->calls.clear();
    const InterestRate f = c->forward_rate_between(LAST, LAST, dc, CONT, NOFREQ);
    const Real t = c->max_time();
    ASSERT_EQ(c->calls.size(), 2u);
    EXPECT_EQ(c->calls[0], t - 5e-5);
    // Computed as start plus step, not as t + 5e-5, because the two can differ in the last digit
    // and the comparison is exact.
    EXPECT_EQ(c->calls[1], t - 5e-5 + 1e-4);
    // The date form divides by the constant 1e-4, while the time form in the next test divides by
    // the difference of the two computed ends.
    EXPECT_EQ(f.rate(), std::log(std::exp(-0.05 * c->calls[0]) / std::exp(-0.05 * c->calls[1])) / 1e-4);
    EXPECT_CORE_ERROR((void)c->forward_rate_between(LAST + 1, LAST + 1, dc, CONT, NOFREQ),
                      "date (2034-03-16) is past max curve date (2034-03-15)");
}

TEST(YieldTermStructure, InstantaneousForwardBetweenTimesUsesTheComputedStep) {
    auto c = curve();
    // Time 2e-5 is less than half a step, so the window again starts at 0 instead of at -3e-5.
    const InterestRate f = c->forward_rate(2e-5, 2e-5, Compounding::Simple, NOFREQ);
    EXPECT_EQ(c->calls, (std::vector<Real>{0.0, 1e-4}));
    EXPECT_EQ(f.rate(), (1.0 / std::exp(-0.05 * 1e-4) - 1.0) / ((0.0 + 1e-4) - 0.0));

    c->calls.clear();
    const Real t = 1.0;
    const InterestRate g = c->forward_rate(t, t, CONT, NOFREQ);
    const Real a = t - 5e-5;
    const Real b = a + 1e-4;
    EXPECT_EQ(c->calls, (std::vector<Real>{a, b}));
    // Around 1.0 the difference b - a is not exactly 1e-4 after rounding, and the exact comparison
    // depends on using it.
    EXPECT_EQ(g.rate(), std::log(std::exp(-0.05 * a) / std::exp(-0.05 * b)) / (b - a));
    // The message quotes the time that was asked for, so the check happens before the window is
    // shifted.
    EXPECT_CORE_ERROR((void)c->forward_rate(-1.0, -1.0, CONT, NOFREQ), "negative time (-1) given");
}

TEST(YieldTermStructure, ForwardRatesOverIntervals) {
    auto c = curve();
    const DayCounter dc = Actual365Fixed::make();
    // A flat curve has the same continuous forward over any interval. The date forms below cover
    // times 1 to 3 as well.
    EXPECT_NEAR(c->forward_rate(1.0, 3.0, CONT, NOFREQ).rate(), 0.05, 1e-15);
    EXPECT_NEAR(c->forward_rate_between(REF + 365, REF + 1095, dc, CONT, NOFREQ).rate(), 0.05, 1e-15);
    const InterestRate p = c->forward_rate_period(REF + 365, Period(2, TimeUnit::Years), dc, CONT, NOFREQ);
    EXPECT_NEAR(p.rate(), 0.05, 1e-15);
    const InterestRate annual = c->forward_rate(1.0, 2.0, Compounding::Compounded, Frequency::Annual);
    // Annual compounding restates the same growth: exp(0.05) - 1 is about 5.127%.
    EXPECT_NEAR(annual.rate(), std::exp(0.05) - 1.0, 1e-14);
}

TEST(YieldTermStructure, ForwardRateArgumentOrder) {
    auto c = curve();
    const DayCounter dc = Actual365Fixed::make();
    // Refused before any range check, even outside the curve.
    EXPECT_CORE_ERROR((void)c->forward_rate_between(LAST + 10, REF - 10, dc, CONT, NOFREQ),
                      "2034-03-25 later than 2024-03-05");
    // A negative period puts the end before the start, 24 March against 25 March, and is caught by
    // the same order check.
    EXPECT_CORE_ERROR((void)c->forward_rate_period(REF + 10, Period(-1, TimeUnit::Days), dc, CONT, NOFREQ),
                      "2024-03-25 later than 2024-03-24");
    EXPECT_CORE_ERROR((void)c->forward_rate(2.0, 1.0, CONT, NOFREQ), "t1 (2) >= t2 (1)");
    // A NaN compares false with everything, so a plain test for t1 > t2 would let it through; the
    // order check has to refuse whatever is not known to be in order.
    EXPECT_CORE_ERROR((void)c->forward_rate(std::nan(""), 1.0, CONT, NOFREQ), "t1 (NaN) >= t2 (1)");
    EXPECT_TRUE(c->calls.empty());
}

TEST(YieldTermStructure, NonFiniteAnswersAreRefusedNamingThem) {
    // At 8 per unit of time, the factor at 50 is exp(-400), tiny but representable, while the one
    // at 100 is below the smallest double.
    const auto steep = std::make_shared<yield_ts_test::ExpCurve>(REF, Actual365Fixed::make(), LAST, 8.0);
    // exp(-800) underflows to 0: the zero rate it implies is infinite.
    EXPECT_EQ(steep->discount(100.0, true), 0.0);
    EXPECT_CORE_ERROR((void)steep->zero_rate(100.0, CONT, NOFREQ, true),
                      "non-finite zero rate at time 100: inf (discount factor 0)");
    EXPECT_CORE_ERROR((void)steep->zero_rate_date(REF + 36500, Actual365Fixed::make(), CONT, NOFREQ, true),
                      "non-finite zero rate at time 100: inf (discount factor 0)");
    // Read from the curve so that the expected message prints the same digits as the factor used
    // in the forward rate.
    const Real df50 = steep->discount(50.0, true);
    EXPECT_CORE_ERROR((void)steep->forward_rate(50.0, 100.0, CONT, NOFREQ, true),
                      fmt("non-finite forward rate between times 50 and 100: inf (discount factors {} and 0)", df50));
    EXPECT_CORE_ERROR(
        (void)steep->forward_rate_between(REF + 18250, REF + 36500, Actual365Fixed::make(), CONT, NOFREQ, true),
        fmt("non-finite forward rate between times 50 and 100: inf (discount factors {} and 0)", df50));
    // Two vanished factors have no ratio: refused as before.
    EXPECT_CORE_ERROR((void)steep->forward_rate(99.0, 100.0, CONT, NOFREQ, true), "positive compound factor required");
    // The finite range is answered as before.
    EXPECT_NEAR(steep->zero_rate(50.0, CONT, NOFREQ, true).rate(), 8.0, 1e-12);

    // A discount factor that overflows, or is NaN, is refused itself.
    const auto rising = std::make_shared<yield_ts_test::ExpCurve>(REF, Actual365Fixed::make(), LAST, -8.0);
    EXPECT_CORE_ERROR((void)rising->discount(100.0, true), "non-finite discount factor at time 100: inf");
    EXPECT_CORE_ERROR((void)rising->zero_rate(100.0, CONT, NOFREQ, true),
                      "non-finite discount factor at time 100: inf");
    const auto broken = std::make_shared<yield_ts_test::ExpCurve>(REF, Actual365Fixed::make(), LAST, std::nan(""));
    // 365 days is time 1, and the error from the date form also names the time.
    EXPECT_CORE_ERROR((void)broken->discount_date(REF + 365), "non-finite discount factor at time 1: NaN");
    // Equal times are widened to a window around 1, so the first point read, and the one named, is
    // 1 - 5e-5 = 0.99995.
    EXPECT_CORE_ERROR((void)broken->forward_rate(1.0, 1.0, CONT, NOFREQ),
                      "non-finite discount factor at time 0.99995: NaN");
}

TEST(YieldTermStructure, InterestRateFailuresPassThrough) {
    auto c = curve();
    // The curve can be evaluated at 1, but compounding needs a number of periods per year, which
    // Once does not give. The error raised by the interest rate reaches the caller unchanged.
    EXPECT_CORE_ERROR((void)c->zero_rate(1.0, Compounding::Compounded, Frequency::Once),
                      "frequency not allowed for this interest rate");
    EXPECT_FALSE(c->as_any());
}

}  // namespace
}  // namespace orvane
