/*
 * Exercises a Black variance curve, from construction through queries to its behaviour past the
 * last date. The tests build curves through one helper that fixes the reference date and the day
 * counter, then compare variances, volatilities and forwards with values worked out by hand. The
 * curve turns each volatility into a total variance, vol squared times time, and interpolates
 * linearly between those nodes starting from zero variance at time 0. Queries past the last node
 * need extrapolation, given as an argument or enabled on the curve, and then follow the time rule
 * chosen at construction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

// The allocation counter of the test binary (replacement operator new).
namespace orvane::opt::global_test {
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace black_variance_curve_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
// The day falls after 29 February 2024, so adding 365 and 730 days lands on 15 June 2025 and 15
// June 2026, and the node times are exactly 1 and 2. The error texts below rely on those dates.
const Date CV_REF(15, Month::June, 2024);
const Date Y1 = CV_REF + 365;  // t = 1 under Actual/365 Fixed
const Date Y2 = CV_REF + 730;  // t = 2
using TimeRule = BlackVolTimeExtrapolation;
constexpr const char* USE_INTERPOLATOR_MESSAGE =
    "UseInterpolator time extrapolation needs an extrapolating interpolation, which the interpolation layer does "
    "not expose yet";

// Takes the rule before the monotone flag, the reverse of with_interpolator, so that a test can
// name a rule and leave the flag out. Two positional arguments change places in the call below.
std::shared_ptr<BlackVarianceCurve> curve(const std::vector<Date>& dates, const std::vector<Real>& vols,
                                          TimeRule rule = TimeRule::FlatVolatility, bool force_monotone = false) {
    return BlackVarianceCurve::with_interpolator(CV_REF, dates, vols, Actual365Fixed::make(), force_monotone, rule);
}

TEST(BlackVarianceCurve, OneNodeInterpolatesFromThePinnedZero) {
    const auto c = curve({Y1}, {0.2});
    EXPECT_NEAR(c->black_variance(1.0, 1.0), 0.04, 1e-16);
    // Halfway between the pinned node (0, 0) and (1, 0.04), so 0.02. The volatility read back is
    // sqrt(0.02 / 0.5) = 0.2, which is why a single node gives a constant volatility.
    EXPECT_NEAR(c->black_variance(0.5, 1.0), 0.02, 1e-16);
    EXPECT_EQ(c->black_variance(0.0, 1.0), 0.0);
    EXPECT_NEAR(c->black_vol(0.5, 1.0), 0.2, 1e-15);
    // At time 0 the volatility of the first segment.
    EXPECT_NEAR(c->black_vol(0.0, 1.0), 0.2, 1e-15);
    EXPECT_NEAR(c->black_vol_date(CV_REF, 1.0), 0.2, 1e-15);
    // Strikes play no part.
    EXPECT_EQ(c->black_variance(0.5, -7.0), c->black_variance(0.5, 1e9));

    EXPECT_EQ(c->max_date(), Y1);
    EXPECT_EQ(c->max_time(), 1.0);
    EXPECT_EQ(c->reference_date(), CV_REF);
    EXPECT_EQ(c->min_strike(), -MAX_REAL);
    EXPECT_EQ(c->max_strike(), MAX_REAL);
    EXPECT_EQ(c->business_day_convention(), BusinessDayConvention::Following);
    // The helper passes no calendar, so a tenor cannot be turned into a date and the call below
    // must throw.
    EXPECT_FALSE(c->calendar().has_value());
    EXPECT_CORE_ERROR((void)c->option_date_from_tenor(Period(1, TimeUnit::Months)),
                      "no calendar provided for this volatility term structure");
    const std::vector<Real> times(c->times().begin(), c->times().end());
    const std::vector<Real> variances(c->variances().begin(), c->variances().end());
    EXPECT_EQ(times, (std::vector<Real>{0.0, 1.0}));
    // The comparison is exact, so the expected value keeps the grouping vol * (vol * t).
    // Floating-point products depend on grouping, and another order could differ in the last bit.
    EXPECT_EQ(variances, (std::vector<Real>{0.0, 0.2 * (0.2 * 1.0)}));
}

TEST(BlackVarianceCurve, LinearInTotalVariance) {
    // Variances 0.04 and 0.18.
    const auto c = curve({Y1, Y2}, {0.2, 0.3});
    // Midway between the nodes: 0.04 + 0.5 * (0.18 - 0.04) = 0.11. Interpolating the volatilities
    // instead would give 0.25 squared times 1.5, about 0.094.
    EXPECT_NEAR(c->black_variance(1.5, 1.0), 0.11, 1e-16);
    EXPECT_NEAR(c->black_vol(1.5, 1.0), std::sqrt(0.11 / 1.5), 1e-15);
    // The forward variance is 0.18 - 0.04 = 0.14 over one year, so the forward volatility is
    // sqrt(0.14 / 1).
    EXPECT_NEAR(c->black_forward_vol(1.0, 2.0, 1.0), std::sqrt(0.14), 1e-15);
    EXPECT_NEAR(c->black_forward_variance(1.0, 2.0, 1.0), 0.14, 1e-16);
    EXPECT_CORE_ERROR((void)c->black_variance(2.5, 1.0), "time (2.5) is past max curve time (2)");
    EXPECT_CORE_ERROR((void)c->black_vol_date(Y2 + 1, 1.0), "date (2026-06-16) is past max curve date (2026-06-15)");
}

TEST(BlackVarianceCurve, ConstructionErrors) {
    // Each row breaks the input in one way and names the message it must give. The NaN volatility
    // appears with and without the flag, because the monotone check, when it runs, comes before
    // the interpolation's own check for finite values.
    const struct {
        const char* name;
        std::vector<Date> dates;
        std::vector<Real> vols;
        // When true, a variance that does not compare as at least the previous one is refused. A
        // NaN fails that comparison, so it gets the same message as a falling variance.
        bool force_monotone;
        const char* error;
    } cases[] = {
        {"lengths", {Y1, Y2}, {0.2}, false, "mismatch between date vector and black vol vector"},
        {"empty", {}, {}, false, "no dates given"},
        {"first on reference", {CV_REF, Y1}, {0.2, 0.2}, false, "cannot have dates[0] <= referenceDate"},
        {"first before reference", {CV_REF - 1}, {0.2}, false, "cannot have dates[0] <= referenceDate"},
        {"equal dates", {Y1, Y1}, {0.2, 0.2}, false, "dates must be sorted unique!"},
        {"decreasing dates", {Y2, Y1}, {0.2, 0.2}, false, "dates must be sorted unique!"},
        {"decreasing variance forced", {Y1, Y2}, {0.3, 0.2}, true, "variance must be non-decreasing"},
        {"NaN volatility forced", {Y1, Y2}, {0.2, NaN}, true, "variance must be non-decreasing"},
        // Without the flag the interpolation refuses the non-finite variance.
        {"NaN volatility", {Y1, Y2}, {0.2, NaN}, false, "y values must be finite, got NaN"},
        {"infinite volatility", {Y1}, {std::numeric_limits<Real>::infinity()}, false,
         "y values must be finite, got inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CORE_ERROR((void)curve(c.dates, c.vols, TimeRule::FlatVolatility, c.force_monotone), c.error);
    }
}

TEST(BlackVarianceCurve, MonotoneVarianceOnlyWhenForced) {
    // Variances 0.09 then 0.08.
    EXPECT_CORE_ERROR((void)curve({Y1, Y2}, {0.3, 0.2}, TimeRule::FlatVolatility, true),
                      "variance must be non-decreasing");
    // Without the flag the falling curve can be built and read at its nodes. The forwards from 1
    // to 2 are still refused, since 0.08 - 0.09 is negative.
    const auto c = curve({Y1, Y2}, {0.3, 0.2});
    EXPECT_NEAR(c->black_variance(2.0, 1.0), 0.08, 1e-16);
    EXPECT_CORE_ERROR((void)c->black_forward_vol(1.0, 2.0, 1.0), "variances must be non-decreasing");
    EXPECT_CORE_ERROR((void)c->black_forward_variance(1.0, 2.0, 1.0), "variances must be non-decreasing");
    // Equal variances are accepted: vol 0.2 at 1y and 0.2/sqrt(2) at 2y give
    // 0.04 twice (up to rounding, so build them exactly equal).
    const auto flat_variance = curve({Y1, Y2}, {0.2, 0.2}, TimeRule::FlatVolatility, true);
    EXPECT_NEAR(flat_variance->black_variance(2.0, 1.0), 0.08, 1e-16);
}

TEST(BlackVarianceCurve, RulesPastTheLastDate) {
    // Two years at a squared volatility of 0.045 give 0.09, so the last segment rises by 0.05 a
    // year from 0.04.
    const Real vol2 = std::sqrt(0.045);  // variance 0.09 at 2y
    // Flat volatility scales the last variance by time: 0.09 * 3 / 2 = 0.135. Linear variance
    // continues the last segment: 0.09 + 0.05 * (3 - 2) = 0.14, and at 10 years 0.09 + 0.05 * 8 =
    // 0.49. With one date the last segment starts at the pinned zero, so both rules give 0.04 * 3
    // = 0.12.
    const struct {
        const char* name;
        std::vector<Date> dates;
        std::vector<Real> vols;
        TimeRule rule;
        Real t;
        Real expected;
    } cases[] = {
        {"flat volatility", {Y1, Y2}, {0.2, 0.2}, TimeRule::FlatVolatility, 3.0, 0.12},
        {"flat volatility rising", {Y1, Y2}, {0.2, vol2}, TimeRule::FlatVolatility, 3.0, 0.135},
        {"linear variance", {Y1, Y2}, {0.2, vol2}, TimeRule::LinearVariance, 3.0, 0.14},
        {"linear variance far", {Y1, Y2}, {0.2, vol2}, TimeRule::LinearVariance, 10.0, 0.49},
        {"linear variance one date", {Y1}, {0.2}, TimeRule::LinearVariance, 3.0, 0.12},
        {"flat volatility one date", {Y1}, {0.2}, TimeRule::FlatVolatility, 3.0, 0.12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto crv = curve(c.dates, c.vols, c.rule);
        EXPECT_NEAR(crv->black_variance(c.t, 1.0, true), c.expected, 1e-15);
        // The query above allowed extrapolation for one call. From here the curve itself allows
        // it, and the same values must come back without the argument.
        crv->enable_extrapolation();
        EXPECT_NEAR(crv->black_variance(c.t, 1.0), c.expected, 1e-15);
        EXPECT_NEAR(crv->black_vol(c.t, 1.0), std::sqrt(c.expected / c.t), 1e-15);
    }
}

TEST(BlackVarianceCurve, UseInterpolatorRefusesOnlyPastTheLastNode) {
    const auto c = curve({Y1, Y2}, {0.2, 0.3}, TimeRule::UseInterpolator);
    EXPECT_NEAR(c->black_variance(2.0, 1.0), 0.18, 1e-16);
    // The last node still belongs to the interpolation, so allowing extrapolation changes nothing
    // here. The refusal starts just beyond it, at 2 + 1e-9.
    EXPECT_NEAR(c->black_variance(2.0, 1.0, true), 0.18, 1e-16);
    EXPECT_NEAR(c->black_vol_date(Y2, 1.0), 0.3, 1e-15);
    EXPECT_CORE_ERROR((void)c->black_variance(2.0 + 1e-9, 1.0, true), USE_INTERPOLATOR_MESSAGE);
    EXPECT_CORE_ERROR((void)c->black_vol(3.0, 1.0, true), USE_INTERPOLATOR_MESSAGE);
    // A forward at a single instant is measured over a small step around it. At the last node the
    // upper end of that step lies past 2, so the rule refuses although the instant itself is on
    // the curve.
    EXPECT_CORE_ERROR((void)c->black_forward_vol(2.0, 2.0, 1.0, true), USE_INTERPOLATOR_MESSAGE);
    // Without extrapolation the range check answers first.
    EXPECT_CORE_ERROR((void)c->black_variance(3.0, 1.0), "time (3) is past max curve time (2)");
}

TEST(BlackVarianceCurve, LinearVarianceRefusesADecreasingLastSegment) {
    const auto c = curve({Y1, Y2}, {0.3, 0.2}, TimeRule::LinearVariance);
    // Caught by hand because the test reads the file recorded in the error as well as its message.
    // The interface raises the same text for decreasing forwards, so the message alone would not
    // show where it came from.
    try {
        (void)c->black_variance(3.0, 1.0, true);
        ADD_FAILURE() << "expected a CoreError";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.message(), "variances must be non-decreasing");
        // Raised by the curve's extrapolation, not by the interface.
        EXPECT_NE(std::string_view(e.file()).find("black_variance_curve"), std::string_view::npos) << e.file();
    }
}

TEST(BlackVarianceCurve, LinearExtrapolationChecksInOrder) {
    // The slope between (1, 0.04) and (2, 0.09) is 0.05, which adds 0.05 for the one year past the
    // second point.
    EXPECT_NEAR(linear_extrapolation(3.0, 1.0, 2.0, 0.04, 0.09), 0.14, 1e-16);
    // The variances fall in each row, so a row that expects another message proves that its check
    // runs before the variance check. The third row has t equal to t2 and the fourth has t1 equal
    // to t2, so both time comparisons are strict.
    const struct {
        Real t, t1, t2, v1, v2;
        const char* error;
    } cases[] = {
        {0.0, 1.0, 2.0, 0.09, 0.04, "t must be greater than 0.0"},
        {-1.0, 3.0, 2.0, 0.09, 0.04, "t must be greater than 0.0"},
        {2.0, 3.0, 2.0, 0.09, 0.04, "t must be greater than times[1]"},
        {3.0, 2.0, 2.0, 0.09, 0.04, "times must be sorted"},
        {3.0, 1.0, 2.0, 0.09, 0.04, "variances must be non-decreasing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_CORE_ERROR((void)linear_extrapolation(c.t, c.t1, c.t2, c.v1, c.v2), c.error);
    }
}

// The queries of the engines' inner loops allocate nothing.
TEST(BlackVarianceCurve, QueriesAllocateNothing) {
    // The variances rise from node to node, as the linear rule and the forwards require; a falling
    // pair would throw inside the loop.
    const auto c = curve({CV_REF + 30, CV_REF + 91, Y1, Y2}, {0.25, 0.22, 0.2, 0.21}, TimeRule::LinearVariance);
    Real sum = 0.0;
    // Read after the curve is built, since construction may allocate and only the queries are
    // measured.
    const std::size_t start = opt::global_test::allocation_count();
    for (int i = 0; i < 100; ++i) {
        // Runs from 0 to 2.97, so the loop covers time 0, the segments between nodes and the
        // extrapolation past year 2.
        const Real t = 0.03 * i;
        sum += c->black_variance(t, 1.0, true);
        sum += c->black_vol(t, 1.0, true);
        sum += c->black_forward_vol(t, t, 1.0, true);
        sum += c->black_variance_date(CV_REF + i, 1.0);
    }
    EXPECT_EQ(opt::global_test::allocation_count() - start, 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace black_variance_curve_test
}  // namespace orvane
