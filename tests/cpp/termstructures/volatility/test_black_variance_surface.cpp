/*
 * Exercises a Black variance surface over a grid of expiries and strikes. A helper turns rows of
 * volatilities into a matrix, and most tests query a small surface with one expiry and two strikes
 * whose variances can be checked by hand. The surface interpolates total variance bilinearly, with
 * a zero-variance column at time 0 in front of the given dates. Past the last expiry it holds the
 * volatility flat, and past the strike range each end follows its own rule. Both need
 * extrapolation to be allowed, or the range checks refuse the query first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/matrix.hpp"
#include "core/termstructures/volatility/black_variance_surface.hpp"
#include "core/time/calendars/target.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

// The allocation counter of the test binary (replacement operator new).
namespace orvane::opt::global_test {
std::size_t allocation_count() noexcept;
}

namespace orvane {
namespace black_variance_surface_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
const Date SF_REF(15, Month::June, 2024);
// With exactly one year to the first expiry, the variance at that node is simply the squared
// volatility.
const Date SF_Y1 = SF_REF + 365;  // t = 1 under Actual/365 Fixed
const Date SF_Y2 = SF_REF + 730;
using Rule = StrikeExtrapolation;
constexpr Rule FLAT = Rule::Flat;
constexpr Rule INTERP = Rule::Interpolator;

// One row per strike, one column per date.
Matrix vol_matrix(const std::vector<std::vector<Real>>& rows) {
    // The width comes from the first row, so the rows must have equal length. No rows give a
    // matrix without columns, and two empty rows give a 2 by 0 matrix, which the "no dates" case
    // uses to pass the size checks.
    Matrix m = Matrix::with_size(rows.size(), rows.empty() ? 0 : rows[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j) m(i, j) = rows[i][j];
    return m;
}

// Strikes 0.9 and 1.1, one date one year out, vols 0.3 and 0.1: variances
// 0.09 and 0.01 at t = 1.
std::shared_ptr<BlackVarianceSurface> small_surface(Rule lower = INTERP, Rule upper = INTERP) {
    // A single expiry is enough for the time axis because the surface adds time 0 itself. The
    // strike axis gets no such addition and needs two values.
    const std::vector<Date> dates{SF_Y1};
    const std::vector<Real> strikes{0.9, 1.1};
    return BlackVarianceSurface::with_strike_extrapolation(SF_REF, std::nullopt, dates, strikes,
                                                           vol_matrix({{0.3}, {0.1}}), Actual365Fixed::make(), lower,
                                                           upper);
}

TEST(BlackVarianceSurface, BilinearInTimeAndStrike) {
    const auto s = small_surface();
    // The mean of the variances 0.09 and 0.01. Averaging the volatilities would give 0.2 and a
    // variance of 0.04, so this value shows which quantity is interpolated.
    EXPECT_NEAR(s->black_variance(1.0, 1.0), 0.05, 1e-16);
    EXPECT_NEAR(s->black_vol(1.0, 1.0), std::sqrt(0.05), 1e-15);
    // On a grid strike only time matters: 0.09 * 0.5 = 0.045, and at 1.1 a quarter of a year gives
    // 0.01 * 0.25 = 0.0025.
    EXPECT_NEAR(s->black_variance(0.5, 0.9), 0.045, 1e-16);
    EXPECT_NEAR(s->black_vol(0.5, 0.9), 0.3, 1e-15);
    EXPECT_NEAR(s->black_variance(0.25, 1.1), 0.0025, 1e-16);
    // At time 0: no variance, and the volatility of the first segment.
    EXPECT_EQ(s->black_variance(0.0, 1.0), 0.0);
    EXPECT_NEAR(s->black_vol(0.0, 0.9), 0.3, 1e-15);
    EXPECT_NEAR(s->black_vol_date(SF_REF, 1.1), 0.1, 1e-15);
    EXPECT_NEAR(s->black_variance_date(SF_Y1, 0.9), 0.09, 1e-16);

    EXPECT_EQ(s->max_date(), SF_Y1);
    EXPECT_EQ(s->max_time(), 1.0);
    // The strike domain is the range of the grid, unlike the variance curve, whose domain is
    // unbounded.
    EXPECT_EQ(s->min_strike(), 0.9);
    EXPECT_EQ(s->max_strike(), 1.1);
    EXPECT_EQ(s->business_day_convention(), BusinessDayConvention::Following);
    EXPECT_EQ(s->reference_date(), SF_REF);
}

TEST(BlackVarianceSurface, LastExpiryVolatilityHeldFlat) {
    const auto s = small_surface();
    EXPECT_CORE_ERROR((void)s->black_variance(2.0, 0.9), "time (2) is past max curve time (1)");
    // The variance at the last expiry grows in proportion to time: 0.09 * 2 / 1 = 0.18, so the
    // volatility stays 0.3. Between strikes the interpolated variance is scaled in the same way,
    // 0.05 * 3 = 0.15.
    EXPECT_NEAR(s->black_variance(2.0, 0.9, true), 0.18, 1e-16);
    EXPECT_NEAR(s->black_vol(2.0, 0.9, true), 0.3, 1e-15);
    EXPECT_NEAR(s->black_variance(3.0, 1.0, true), 0.15, 1e-15);
    s->enable_extrapolation();
    EXPECT_NEAR(s->black_variance_date(SF_Y2, 1.1), 0.02, 1e-16);
    // The interval lies wholly past the last expiry, and its variance is 0.18 - 0.09 = 0.09 over
    // one year, which gives 0.3 again.
    EXPECT_NEAR(s->black_forward_vol(1.0, 2.0, 0.9), 0.3, 1e-15);
}

TEST(BlackVarianceSurface, StrikeRulesBeyondTheGrid) {
    // The ranges in the text are time, then strike, and the time range starts at the added 0
    // rather than at the first expiry.
    const char* range_high = "interpolation range is [0, 1] x [0.9, 1.1]: extrapolation at (1, 1.2) not allowed";
    const char* range_low = "interpolation range is [0, 1] x [0.9, 1.1]: extrapolation at (0.5, 0.5) not allowed";
    // A flat end uses the variance at the nearest grid strike: above the grid 0.01 at one year,
    // below it 0.09 * 0.5 = 0.045 at half a year. Past the last date both rules combine, giving
    // 0.01 * 2 = 0.02 at two years.
    const struct {
        const char* name;
        Rule lower, upper;
        Real t, strike;
        Real expected;        // when `error` is null
        const char* error;
    } cases[] = {
        {"interpolator above", INTERP, INTERP, 1.0, 1.2, 0.0, range_high},
        {"interpolator below", INTERP, INTERP, 0.5, 0.5, 0.0, range_low},
        {"flat above", FLAT, FLAT, 1.0, 1.2, 0.01, nullptr},
        {"flat below", FLAT, FLAT, 0.5, 0.5, 0.045, nullptr},
        {"flat far above", FLAT, FLAT, 1.0, 1e9, 0.01, nullptr},
        {"flat above, past the last date", FLAT, FLAT, 2.0, 1.2, 0.02, nullptr},
        // Each end follows its own rule.
        {"flat below only, above", FLAT, INTERP, 1.0, 1.2, 0.0, range_high},
        {"flat below only, below", FLAT, INTERP, 0.5, 0.5, 0.045, nullptr},
        {"flat above only, below", INTERP, FLAT, 0.5, 0.5, 0.0, range_low},
        {"flat above only, above", INTERP, FLAT, 1.0, 1.2, 0.01, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = small_surface(c.lower, c.upper);
        EXPECT_EQ(s->lower_extrapolation(), c.lower);
        EXPECT_EQ(s->upper_extrapolation(), c.upper);
        // Without extrapolation the strike check refuses first, whatever the rule.
        EXPECT_CORE_ERROR((void)s->black_variance(std::min(c.t, 1.0), c.strike),
                          fmt("strike ({}) is outside the curve domain [0.9,1.1]", c.strike));
        // A null error marks a row that must succeed, and only then does the expected value count.
        if (c.error == nullptr) {
            EXPECT_NEAR(s->black_variance(c.t, c.strike, true), c.expected, 1e-16);
        } else {
            EXPECT_CORE_ERROR((void)s->black_variance(c.t, c.strike, true), c.error);
        }
    }
    // The surface built by make uses the interpolator at both ends.
    const std::vector<Date> dates{SF_Y1};
    const std::vector<Real> strikes{0.9, 1.1};
    const auto made =
        BlackVarianceSurface::make(SF_REF, std::nullopt, dates, strikes, vol_matrix({{0.3}, {0.1}}),
                                   Actual365Fixed::make());
    EXPECT_EQ(made->lower_extrapolation(), INTERP);
    EXPECT_EQ(made->upper_extrapolation(), INTERP);
    EXPECT_CORE_ERROR((void)made->black_variance(1.0, 1.2, true), range_high);
    // The NaN strike is refused whatever the rules.
    EXPECT_CORE_ERROR((void)small_surface(FLAT, FLAT)->black_vol(1.0, NaN, true), "strike (NaN) must be finite");
}

TEST(BlackVarianceSurface, GridOfSeveralDatesAndStrikes) {
    const std::vector<Date> dates{SF_Y1, SF_Y2};
    const std::vector<Real> strikes{0.8, 1.0, 1.2};
    const auto s = BlackVarianceSurface::make(SF_REF, Target::make(), dates, strikes,
                                              vol_matrix({{0.30, 0.28}, {0.25, 0.24}, {0.22, 0.23}}),
                                              Actual365Fixed::make());
    // Variances at (t, K): (1, 1.0) 0.0625, (1, 1.2) 0.0484, (2, 1.0) 0.1152, (2, 1.2) 0.1058.
    const Real v11 = 0.25 * 0.25, v12 = 0.22 * 0.22, v21 = 2.0 * 0.24 * 0.24, v22 = 2.0 * 0.23 * 0.23;
    // The fractions within that cell: (1.5 - 1) / (2 - 1) = 0.5 in time and (1.05 - 1.0) / (1.2 -
    // 1.0) = 0.25 in strike. The weighted sum of the corners is about 0.0859.
    const Real t = 0.5, u = 0.25;  // (1.5, 1.05)
    const Real expected = (1 - t) * (1 - u) * v11 + t * (1 - u) * v21 + (1 - t) * u * v12 + t * u * v22;
    EXPECT_NEAR(s->black_variance(1.5, 1.05), expected, 1e-15);
    EXPECT_NEAR(s->black_vol(2.0, 0.8), 0.28, 1e-15);
    EXPECT_EQ(s->max_date(), SF_Y2);
    EXPECT_EQ(s->max_time(), 2.0);
    // This surface was given a calendar, so a tenor can be resolved. 15 July 2024 is a Monday, and
    // the date comes back unadjusted.
    EXPECT_EQ(s->option_date_from_tenor(Period(1, TimeUnit::Months)), Date(15, Month::July, 2024));
    const std::vector<Real> times(s->times().begin(), s->times().end());
    EXPECT_EQ(times, (std::vector<Real>{0.0, 1.0, 2.0}));
}

TEST(BlackVarianceSurface, ConstructionErrors) {
    // A first date on the reference date is not before it, but it repeats the added time 0, so the
    // ordering check reports it. In the NaN volatility row the message says z[1][1] although the
    // value sits in the first column given, because the zero column comes before it.
    const struct {
        const char* name;
        std::vector<Date> dates;
        std::vector<Real> strikes;
        std::vector<std::vector<Real>> vols;
        const char* error;
    } cases[] = {
        {"columns", {SF_Y1, SF_Y2}, {0.9, 1.1}, {{0.3}, {0.1}}, "mismatch between date vector and vol matrix columns"},
        {"rows", {SF_Y1}, {0.9, 1.0, 1.1}, {{0.3}, {0.1}}, "mismatch between money-strike vector and vol matrix rows"},
        {"no dates", {}, {0.9, 1.1}, {{}, {}}, "no dates given"},
        {"first before reference", {SF_REF - 1}, {0.9, 1.1}, {{0.3}, {0.1}}, "cannot have dates[0] < referenceDate"},
        {"first on reference", {SF_REF}, {0.9, 1.1}, {{0.3}, {0.1}}, "dates must be sorted unique!"},
        {"equal dates", {SF_Y1, SF_Y1}, {0.9, 1.1}, {{0.3, 0.3}, {0.1, 0.1}}, "dates must be sorted unique!"},
        {"decreasing dates", {SF_Y2, SF_Y1}, {0.9, 1.1}, {{0.3, 0.3}, {0.1, 0.1}}, "dates must be sorted unique!"},
        {"one strike", {SF_Y1}, {1.0}, {{0.3}}, "bilinear interpolation needs at least 2 y points, got 1"},
        {"unsorted strikes", {SF_Y1}, {1.1, 0.9}, {{0.3}, {0.1}}, "y values must be strictly increasing"},
        {"NaN strike", {SF_Y1}, {0.9, NaN}, {{0.3}, {0.1}}, "y values must be finite, got NaN"},
        {"NaN volatility", {SF_Y1}, {0.9, 1.1}, {{0.3}, {NaN}}, "z values must be finite, got z[1][1] = NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CORE_ERROR((void)BlackVarianceSurface::make(SF_REF, std::nullopt, c.dates, c.strikes, vol_matrix(c.vols),
                                                           Actual365Fixed::make()),
                          c.error);
    }
}

// The queries of the engines' inner loops allocate nothing.
TEST(BlackVarianceSurface, QueriesAllocateNothing) {
    const auto s = small_surface(FLAT, FLAT);
    Real sum = 0.0;
    const std::size_t start = opt::global_test::allocation_count();
    for (int i = 0; i < 100; ++i) {
        // Times run from 0 to 1.98 and the strikes below from 0.85 to 1.147, so the loop crosses
        // the last expiry and both ends of the strike range. Both ends must be flat, or the
        // strikes outside the grid would throw.
        const Real t = 0.02 * i;
        sum += s->black_variance(t, 0.85 + 0.003 * i, true);
        sum += s->black_vol(t, 1.0, true);
        sum += s->black_variance_date(SF_REF + i, 1.0);
        // The interval is empty on the first pass and then widens, ending past the last expiry
        // once t exceeds 1.
        sum += s->black_forward_variance(0.5 * t, t, 1.0, true);
    }
    // The surface was built before the first reading, so the difference covers the loop alone.
    EXPECT_EQ(opt::global_test::allocation_count() - start, 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace black_variance_surface_test
}  // namespace orvane
