/*
 * Checks a smile for one expiry that interpolates volatilities over strikes with a cubic spline.
 * The tests follow the choice of end condition, which depends on the number of strikes, by looking
 * at second derivatives and by sampling a known cubic between and beyond the nodes. They also
 * cover the inputs refused at construction or at the query, and the floor at zero where the spline
 * goes negative.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/termstructures/volatility/optionlet/optionlet_cubic_smile.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace optionlet_cubic_smile_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real INF = std::numeric_limits<Real>::infinity();

// A cubic with known curvature, -20 + 600k: it is -20 at k = 0 and -14 at k = 0.01, so it is not
// zero at the first strike of either set below.
Real cubic(Real k) { return 0.2 + k - 10.0 * k * k + 100.0 * k * k * k; }

TEST(OptionletCubicSmile, RefusesBadInput) {
    // Infinity and NaN are refused along with zero and negative times, under the same message.
    for (const Real t : {0.0, -1.0, NaN, INF}) {
        SCOPED_TRACE(t);
        EXPECT_CORE_ERROR(
            (void)OptionletCubicSmile::make({0.01, 0.02}, {0.2, 0.2}, VolatilityType::ShiftedLognormal, t, 0.0),
            "smile exercise time must be positive");
    }
    EXPECT_CORE_ERROR((void)OptionletCubicSmile::make({0.01}, {0.2}, VolatilityType::ShiftedLognormal, 1.0, 0.0),
                      "cubic interpolation needs at least 2 points, got 1");
    EXPECT_CORE_ERROR(
        (void)OptionletCubicSmile::make({0.02, 0.01}, {0.2, 0.2}, VolatilityType::ShiftedLognormal, 1.0, 0.0),
        "x values must be strictly increasing");
    EXPECT_CORE_ERROR(
        (void)OptionletCubicSmile::make({0.01, 0.02}, {0.2, NaN}, VolatilityType::ShiftedLognormal, 1.0, 0.0),
        "y values must be finite, got NaN");
    // Two strikes are enough to build a smile; a strike that is not finite is refused when asked.
    const auto smile =
        OptionletCubicSmile::make({0.01, 0.02}, {0.2, 0.3}, VolatilityType::ShiftedLognormal, 1.0, 0.0);
    EXPECT_CORE_ERROR((void)smile->volatility(NaN), "smile strike must be finite");
    EXPECT_CORE_ERROR((void)smile->volatility(INF), "smile strike must be finite");
}

TEST(OptionletCubicSmile, NaturalBelowFourStrikesLagrangeFromFour) {
    // Three strikes: zero curvature at both ends.
    const auto natural =
        OptionletCubicSmile::make({0.01, 0.02, 0.04}, {0.25, 0.2, 0.22}, VolatilityType::ShiftedLognormal, 1.0, 0.0);
    EXPECT_NEAR(natural->spline().second_derivative(0.01), 0.0, 1e-9);
    EXPECT_NEAR(natural->spline().second_derivative(0.04), 0.0, 1e-9);
    // A node returns its own value exactly.
    EXPECT_EQ(natural->volatility(0.02), 0.2);

    // Four or more strikes on a cubic: the Lagrange ends reproduce it, inside
    // and beyond the nodes; a natural spline would not.
    for (const std::vector<Real>& k : {std::vector<Real>{0.01, 0.02, 0.03, 0.05},
                                       std::vector<Real>{0.0, 0.01, 0.02, 0.035, 0.05, 0.07}}) {
        SCOPED_TRACE(k.size());
        std::vector<Real> v;
        for (const Real x : k) v.push_back(cubic(x));
        const auto smile = OptionletCubicSmile::make(k, v, VolatilityType::ShiftedLognormal, 2.0, 0.0);
        // 0.08 and -0.005 lie outside both strike sets, so they test the continuation of the end
        // pieces. Four points fix a cubic, which is why end conditions taken from four points are
        // exact here.
        for (const Real x : {0.012, 0.027, 0.045, 0.08, -0.005}) EXPECT_NEAR(smile->volatility(x), cubic(x), 1e-13);
        // A natural end would force zero here; the cubic's own value is -14 or -20.
        EXPECT_NE(smile->spline().second_derivative(k.front()), 0.0);
    }
}

TEST(OptionletCubicSmile, NegativeValuesAnswerZeroAndStateIsKept) {
    const auto smile =
        OptionletCubicSmile::make({0.01, 0.02, 0.03}, {0.3, 0.2, 0.1}, VolatilityType::Normal, 1.5, 0.0);
    EXPECT_NEAR(smile->volatility(0.035), 0.05, 1e-15);
    EXPECT_EQ(smile->volatility(0.045), 0.0);
    // The variance follows the floored volatility; squaring the raw -0.05 would give a positive
    // number.
    EXPECT_EQ(smile->variance(0.045), 0.0);
    // The limits are the outer nodes, although strikes beyond them are answered.
    EXPECT_EQ(smile->min_strike(), 0.01);
    EXPECT_EQ(smile->max_strike(), 0.03);
    EXPECT_FALSE(smile->atm_level().has_value());
    EXPECT_EQ(smile->exercise_time(), 1.5);
    EXPECT_EQ(smile->volatility_type(), VolatilityType::Normal);
    EXPECT_EQ(smile->day_counter(), Actual365Fixed::make());
    const auto shifted =
        OptionletCubicSmile::make({0.01, 0.02, 0.03}, {0.3, 0.2, 0.1}, VolatilityType::ShiftedLognormal, 1.5, 0.01);
    EXPECT_EQ(shifted->shift(), 0.01);
}

}  // namespace optionlet_cubic_smile_test
}  // namespace orvane
