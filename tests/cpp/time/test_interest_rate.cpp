/*
 * Checks InterestRate in both directions: compound_factor turns a rate and a time into a growth
 * factor, implied_rate turns a factor and a time back into a rate, and equivalent_rate chains the
 * two. Tables give closed-form values for the five compounding rules, and round trips tie the
 * directions together. The remaining tests fix the limits: which frequencies a rule accepts, which
 * times and factors are refused and with what message, and the lowest rate that compound_factor
 * still takes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/time/interest_rate.hpp"
#include "core/time/daycounters/actual360.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/daycounters/actual_actual.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using C = Compounding;
using F = Frequency;

namespace interest_rate_test {
// The day counter can be fixed because the tests using this helper pass a time directly to
// compound_factor instead of a pair of dates.
InterestRate rate(C c, F f, Real r) { return InterestRate(Actual365Fixed::make(), c, f, r); }
}  // namespace interest_rate_test

TEST(InterestRate, CompoundFactorsMatchClosedForms) {
    using interest_rate_test::rate;
    // Compounding uses the base 1 + r/f raised to f * t: 4% quarterly over 2.5 gives 1.01 to the
    // power 10. The mixed rules switch after one period, 1/f, which is 0.5 for Semiannual. At 0.5
    // both formulas give 1.03, so the rows at 0.51 show the switch: 1.03 to the power 1.02 for
    // SimpleThenCompounded, and 1 + 0.06 * 0.51 = 1.0306 for CompoundedThenSimple.
    struct Case {
        C c;
        F f;
        Real r, t, expected;
    } cases[] = {
        {C::Simple, F::Annual, 0.05, 2.0, 1.1},
        {C::Compounded, F::Quarterly, 0.04, 2.5, std::pow(1.01, 10.0)},
        {C::Compounded, F::Annual, 0.05, 3.0, std::pow(1.05, 3.0)},
        {C::Continuous, F::Annual, 0.05, 2.0, std::exp(0.1)},
        {C::SimpleThenCompounded, F::Semiannual, 0.06, 0.5, 1.03},
        {C::SimpleThenCompounded, F::Semiannual, 0.06, 0.51, std::pow(1.03, 1.02)},
        {C::CompoundedThenSimple, F::Semiannual, 0.06, 0.5, std::pow(1.03, 1.0)},
        {C::CompoundedThenSimple, F::Semiannual, 0.06, 0.51, 1.0306},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("rule {} freq {} t {}", static_cast<int>(c.c), c.f, c.t));
        // The tolerance scales with the expected factor, allowing a few roundings where the
        // implementation and the closed form order their operations differently.
        EXPECT_NEAR(rate(c.c, c.f, c.r).compound_factor(c.t), c.expected, 4 * EPSILON * c.expected);
    }
}

// Zero time must give exactly 1 whatever the rule, with no tolerance. The base check still applies
// there: a rate of -2 at annual frequency gives 1 - 2 = -1 and is refused, although any valid base
// to the power 0 would be 1.
TEST(InterestRate, ZeroTimeGrowsNothing) {
    using interest_rate_test::rate;
    for (const C c : {C::Simple, C::Compounded, C::Continuous, C::SimpleThenCompounded, C::CompoundedThenSimple}) {
        EXPECT_EQ(rate(c, F::Monthly, 0.07).compound_factor(0.0), 1.0) << static_cast<int>(c);
    }
    // a non-positive compounding base fails even at t = 0
    EXPECT_CORE_ERROR((void)rate(C::Compounded, F::Annual, -2.0).compound_factor(0.0),
                      "non-positive compounding base (-1) for rate -2 at frequency 1");
}

TEST(InterestRate, CompoundFactorFailures) {
    using interest_rate_test::rate;
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    EXPECT_CORE_ERROR((void)rate(C::Simple, F::Annual, 0.05).compound_factor(-1.0), "negative time (-1) not allowed");
    // NaN makes ordered comparisons false, so a plain t < 0 test would let it through. It has to
    // be refused along with negative times.
    EXPECT_CORE_ERROR((void)rate(C::Continuous, F::Annual, 0.05).compound_factor(nan),
                      "negative time (NaN) not allowed");
    // The simple rule has no base to check, so the factor itself is tested: 1 - 2 * 1 = -1.
    EXPECT_CORE_ERROR((void)rate(C::Simple, F::Annual, -2.0).compound_factor(1.0),
                      "non-positive compound factor (-1) for rate -2 at time 1");
    // The base is 1 - 2/2 = 0, which shows that zero is refused as well as negative values.
    EXPECT_CORE_ERROR((void)rate(C::Compounded, F::Semiannual, -2.0).compound_factor(1.0),
                      "non-positive compounding base (0) for rate -2 at frequency 2");
    // A time of 0.5 lies within the first annual period, so the simple branch applies and the
    // message speaks of the factor, 1 - 2 * 0.5 = 0, and not of a base.
    EXPECT_CORE_ERROR((void)rate(C::SimpleThenCompounded, F::Annual, -2.0).compound_factor(0.5),
                      "non-positive compound factor (0) for rate -2 at time 0.5");
    // A time of 0.1 is below the quarterly period of 0.25, so the compounding branch applies and
    // its base, 1 - 5/4 = -0.25, is what fails.
    EXPECT_CORE_ERROR((void)rate(C::CompoundedThenSimple, F::Quarterly, -5.0).compound_factor(0.1),
                      "non-positive compounding base (-0.25) for rate -5 at frequency 4");
}

TEST(InterestRate, LowestRateWithAPositiveFactorIsTheEdgeOfCompoundFactor) {
    using interest_rate_test::rate;
    // The edge is -1/t where the factor is simple, from 1 + r * t = 0, and -f where it compounds,
    // from 1 + r/f = 0. SimpleThenCompounded at 0.3 is still in its simple phase and gives -1/0.3,
    // while at 0.51 it gives -2. CompoundedThenSimple at 7.3 is past its first period and gives
    // -1/7.3.
    struct Case {
        C c;
        F f;
        Real t;
        Real edge;  // where the factor or its base reaches 0
    } cases[] = {
        {C::Simple, F::Annual, 34.438356164383556, -1.0 / 34.438356164383556},
        {C::Simple, F::NoFrequency, 0.25, -4.0},
        {C::Compounded, F::Annual, 35.0, -1.0},
        {C::Compounded, F::Monthly, 0.0, -12.0},  // the base is tested at any time
        {C::SimpleThenCompounded, F::Semiannual, 0.5, -2.0},
        {C::SimpleThenCompounded, F::Semiannual, 0.3, -1.0 / 0.3},
        {C::SimpleThenCompounded, F::Semiannual, 0.51, -2.0},
        {C::CompoundedThenSimple, F::Semiannual, 0.5, -2.0},
        {C::CompoundedThenSimple, F::Semiannual, 7.3, -1.0 / 7.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("rule {} freq {} t {}", static_cast<int>(c.c), c.f, c.t));
        const auto lowest = InterestRate::lowest_rate_with_positive_factor(c.c, c.f, c.t);
        // ASSERT ends the test here, since the lines below dereference the optional.
        ASSERT_TRUE(lowest.has_value());
        // The returned rate may sit a few roundings away from the algebraic edge, because it has
        // to match what compound_factor accepts in floating point. The two checks after this one
        // pin it exactly.
        EXPECT_NEAR(*lowest, c.edge, 4.0 * std::numeric_limits<Real>::epsilon() * std::fabs(c.edge));
        // exactly the edge compound_factor draws: it takes the lowest rate
        // (whose factor may still underflow to 0 over a long time) and
        // refuses the next one down
        EXPECT_NO_THROW((void)rate(c.c, c.f, *lowest).compound_factor(c.t));
        // nextafter steps to the adjacent representable value, so a bound that is too high by a
        // single rounding step fails the check below.
        const Real below = std::nextafter(*lowest, -std::numeric_limits<Real>::infinity());
        EXPECT_THROW((void)rate(c.c, c.f, below).compound_factor(c.t), CoreError);
    }
    // no rate is refused: nothing to report
    EXPECT_FALSE(InterestRate::lowest_rate_with_positive_factor(C::Continuous, F::Annual, 50.0).has_value());
    // At zero time the simple factor is 1 + r * 0 = 1 whatever the rate, so there is no edge. The
    // compounded rule differs, as its Monthly row above still has one at t = 0.
    EXPECT_FALSE(InterestRate::lowest_rate_with_positive_factor(C::Simple, F::Annual, 0.0).has_value());
    EXPECT_FALSE(InterestRate::lowest_rate_with_positive_factor(C::SimpleThenCompounded, F::Annual, 0.0).has_value());
    // nor where every rate is refused
    EXPECT_FALSE(InterestRate::lowest_rate_with_positive_factor(C::Simple, F::Annual, -1.0).has_value());
    // compound_factor refuses a negative or NaN time before the rate can matter, so no rate
    // qualifies.
    EXPECT_FALSE(InterestRate::lowest_rate_with_positive_factor(C::Simple, F::Annual, std::nan("")).has_value());
    // A rule that compounds cannot be built with NoFrequency or Once, so there is no rate to
    // report. An empty result thus covers two opposite cases, no limit and no valid rate, and a
    // caller cannot tell them apart from the optional alone.
    EXPECT_FALSE(InterestRate::lowest_rate_with_positive_factor(C::Compounded, F::NoFrequency, 1.0).has_value());
    EXPECT_FALSE(InterestRate::lowest_rate_with_positive_factor(C::CompoundedThenSimple, F::Once, 1.0).has_value());
}

TEST(InterestRate, FrequencyInvariant) {
    using interest_rate_test::rate;
    // Neither value gives a number of periods per year to compound over, so the three rules that
    // compound refuse them.
    for (const F f : {F::Once, F::NoFrequency}) {
        for (const C c : {C::Compounded, C::SimpleThenCompounded, C::CompoundedThenSimple}) {
            EXPECT_CORE_ERROR((void)rate(c, f, 0.05), "frequency not allowed for this interest rate");
            // The frequency is refused even for a factor of 1, which with a valid frequency would
            // simply give a rate of 0.
            EXPECT_CORE_ERROR((void)InterestRate::implied_rate(Actual360::make(), c, f, 1.0, 1.0),
                              "frequency not allowed for this interest rate");
        }
        // Simple and Continuous do not use the frequency, so both values are accepted here.
        EXPECT_EQ(rate(C::Simple, f, 0.05).rate(), 0.05);
        EXPECT_EQ(rate(C::Continuous, f, 0.05).frequency(), F::NoFrequency);
    }
}

TEST(InterestRate, SimpleAndContinuousRatesReportNoFrequency) {
    using interest_rate_test::rate;
    // The five rates are built with Quarterly. frequency() hides it for Simple and Continuous, so
    // code that copies a rate through its accessors gets NoFrequency back for those two, without
    // any effect on the factor.
    struct Case {
        C compounding;
        F reported;
    } cases[] = {{C::Simple, F::NoFrequency},
                 {C::Continuous, F::NoFrequency},
                 {C::Compounded, F::Quarterly},
                 {C::SimpleThenCompounded, F::Quarterly},
                 {C::CompoundedThenSimple, F::Quarterly}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(rate(c.compounding, F::Quarterly, 0.05).frequency(), c.reported);
    }
    // the stored frequency still drives nothing for the simple and continuous rules
    EXPECT_EQ(rate(C::Simple, F::Quarterly, 0.05).compound_factor(2.0), 1.1);
}

TEST(InterestRate, ImpliedRateInvertsCompoundFactor) {
    using interest_rate_test::rate;
    // The mixed rules appear at or below one period, 0.5 for Semiannual, and again at 4.0, so the
    // inversion has to choose the same branch as compound_factor on either side of the switch.
    struct Case {
        C c;
        F f;
        Real t;
    } cases[] = {
        {C::Simple, F::Annual, 0.75},         {C::Compounded, F::Quarterly, 2.5},
        {C::Compounded, F::Monthly, 0.2},     {C::Continuous, F::NoFrequency, 3.0},
        {C::SimpleThenCompounded, F::Semiannual, 0.5}, {C::SimpleThenCompounded, F::Semiannual, 4.0},
        {C::CompoundedThenSimple, F::Semiannual, 0.25}, {C::CompoundedThenSimple, F::Semiannual, 4.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The negative rate makes the factor fall below 1, which must invert as well as growth
        // does.
        for (const Real r : {0.05, -0.01}) {
            const InterestRate ir = rate(c.c, c.f, r);
            const InterestRate implied =
                InterestRate::implied_rate(ir.day_counter(), c.c, c.f, ir.compound_factor(c.t), c.t);
            // a few roundings in the factor, amplified by 1/t in the inversion
            EXPECT_NEAR(implied.rate(), r, 1e-14) << static_cast<int>(c.c) << " t=" << c.t;
            EXPECT_EQ(implied.compounding(), c.c);
            // The comparison uses ir.frequency() and not the row's own value, because the Simple
            // row passes Annual but reports NoFrequency.
            EXPECT_EQ(implied.frequency(), ir.frequency());
            EXPECT_EQ(implied.day_counter(), ir.day_counter());
        }
    }
}

TEST(InterestRate, ImpliedRateFailures) {
    const DayCounter dc = Actual365Fixed::make();
    // A factor of exactly 1 means no growth, so the rate is 0 without dividing by the time, and t
    // = 0 is allowed.
    EXPECT_EQ(InterestRate::implied_rate(dc, C::Simple, F::Annual, 1.0, 0.0).rate(), 0.0);
    EXPECT_EQ(InterestRate::implied_rate(dc, C::Compounded, F::Annual, 1.0, 2.0).rate(), 0.0);
    EXPECT_CORE_ERROR((void)InterestRate::implied_rate(dc, C::Simple, F::Annual, 0.0, 1.0),
                      "positive compound factor required");
    EXPECT_CORE_ERROR((void)InterestRate::implied_rate(dc, C::Simple, F::Annual, std::nan(""), 1.0),
                      "positive compound factor required");
    // Even with a factor of 1 the time may not be negative. This path has its own wording, non
    // negative, because zero is acceptable on it.
    EXPECT_CORE_ERROR((void)InterestRate::implied_rate(dc, C::Simple, F::Annual, 1.0, -1.0),
                      "non negative time (-1) required");
    // For other factors the time must be strictly positive: growth of 2% in no time has no finite
    // rate.
    EXPECT_CORE_ERROR((void)InterestRate::implied_rate(dc, C::Simple, F::Annual, 1.02, 0.0), "positive time (0) required");
    EXPECT_CORE_ERROR((void)InterestRate::implied_rate(dc, C::Continuous, F::Annual, 1.02, -0.5),
                      "positive time (-0.5) required");
}

TEST(InterestRate, ImpliedRateBetweenDates) {
    const DayCounter dc = Actual365Fixed::make();
    // The span begins after 29 February 2024, so it holds 365 days and not 366.
    const Date d1(5, Month::March, 2024), d2(5, Month::March, 2025);
    const InterestRate r = InterestRate::implied_rate_between(dc, C::Simple, F::Annual, 1.0365, d1, d2);
    // The expected value is written as the same subtraction the inversion performs, because 1.0365
    // - 1.0 need not round to the literal 0.0365 and the comparison is exact.
    EXPECT_EQ(r.rate(), 1.0365 - 1.0);  // t = 365 / 365 = 1
    // Equal dates pass the order check and fail later, on the zero time, because the factor is not
    // 1.
    EXPECT_CORE_ERROR((void)InterestRate::implied_rate_between(dc, C::Simple, F::Annual, 1.02, d1, d1),
                      "positive time (0) required");
    // the dates are checked before the day counter is asked
    EXPECT_CORE_ERROR((void)InterestRate::implied_rate_between(dc, C::Simple, F::Annual, 1.02, d2, d1),
                      "d1 (2025-03-05) later than d2 (2024-03-05)");
    // reference dates reach the day counter
    const DayCounter isma = ActualActual::with_convention(ActualActual::Convention::ISMA);
    // The accrual starts on 1 March, inside a reference period running from 15 February to 15
    // August, so the ISMA fraction depends on the reference dates passed in.
    const Date rs(15, Month::February, 2024), re(15, Month::August, 2024);
    const Date s(1, Month::March, 2024), e(15, Month::August, 2024);
    const Real t = isma.year_fraction_ref(s, e, rs, re);
    const InterestRate ri = InterestRate::implied_rate_between_ref(isma, C::Simple, F::Annual, 1.01, s, e, rs, re);
    EXPECT_EQ(ri.rate(), (1.01 - 1.0) / t);
    // Guards the check above: if the fraction were the same without reference dates, losing them
    // on the way would go unnoticed.
    EXPECT_NE(t, isma.year_fraction(s, e));
}

// An equivalent rate gives the same factor over the stated time. For 6% semiannual the yearly
// growth is 1.03 squared, 1.0609, hence 6.09% annual. Between two compounded rules the horizon
// cancels out, so the 3.0 passed there does not affect the result beyond rounding.
TEST(InterestRate, EquivalentRate) {
    using interest_rate_test::rate;
    const InterestRate cont = rate(C::Continuous, F::Annual, 0.05);
    // Over one year the continuous rate grows by exp(0.05), so the annual rate is that factor less
    // 1.
    const InterestRate annual = cont.equivalent_rate(C::Compounded, F::Annual, 1.0);
    EXPECT_EQ(annual.rate(), std::exp(0.05) - 1.0);
    EXPECT_EQ(annual.day_counter(), cont.day_counter());
    // semiannual 6% is 6.09% annual
    EXPECT_NEAR(rate(C::Compounded, F::Semiannual, 0.06).equivalent_rate(C::Compounded, F::Annual, 3.0).rate(), 0.0609,
                1e-15);
    // Both messages are those of compound_factor, so a bad time or source rate is reported while
    // the factor is computed, before any inversion starts.
    EXPECT_CORE_ERROR((void)cont.equivalent_rate(C::Simple, F::Annual, -1.0), "negative time (-1) not allowed");
    EXPECT_CORE_ERROR((void)rate(C::Simple, F::Annual, -2.0).equivalent_rate(C::Continuous, F::Annual, 1.0),
                      "non-positive compound factor (-1) for rate -2 at time 1");
}

}  // namespace
}  // namespace orvane
