/*
 * Checks that a flat smile section gives back one volatility at each strike tried, NaN and
 * infinity included, and derives the variance from it and the exercise time. The first section has
 * a shift and no at-the-money level; the second has a level and zero time to exercise. A negative
 * exercise time must already fail when the section is made.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/termstructures/volatility/flat_smile_section.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace flat_smile_section_test {

TEST(FlatSmileSection, OneVolatilityForEveryStrike) {
    const auto s = FlatSmileSection::with_exercise_time(2.0, 0.2, Actual365Fixed::make(), std::nullopt,
                                                        VolatilityType::ShiftedLognormal, 0.01);
    for (const Real k : {-MAX_REAL, -0.01, 0.0, 0.05, MAX_REAL, std::numeric_limits<Real>::quiet_NaN(),
                         std::numeric_limits<Real>::infinity()}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s->volatility(k), 0.2);
        // 0.2 * 0.2 * 2.0 = 0.08 up to rounding, hence a tolerance here while the volatility must
        // match exactly.
        EXPECT_NEAR(s->variance(k), 0.08, 1e-16);
    }
    // The shift vanishes against the lowest real.
    EXPECT_EQ(s->min_strike(), -MAX_REAL);
    EXPECT_EQ(s->max_strike(), MAX_REAL);
    EXPECT_FALSE(s->atm_level().has_value());
    EXPECT_EQ(s->shift(), 0.01);
    EXPECT_EQ(s->exercise_time(), 2.0);

    const auto with_atm = FlatSmileSection::with_exercise_time(0.0, 0.2, Actual365Fixed::make(), 0.03,
                                                               VolatilityType::Normal, 0.0);
    EXPECT_EQ(with_atm->atm_level(), 0.03);
    // Zero time makes the product exactly 0, so no tolerance is needed.
    EXPECT_EQ(with_atm->variance(0.03), 0.0);
    EXPECT_CORE_ERROR((void)FlatSmileSection::with_exercise_time(-0.5, 0.2, Actual365Fixed::make(), std::nullopt,
                                                                 VolatilityType::Normal, 0.0),
                      "exercise time (-0.5) must be non-negative");
}

}  // namespace flat_smile_section_test
}  // namespace orvane
