#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/termstructures/volatility/interpolated_smile_section.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace interpolated_smile_section_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

std::shared_ptr<InterpolatedSmileSection> section(const std::vector<Real>& strikes, const std::vector<Real>& std_devs,
                                                  Real exercise_time) {
    return InterpolatedSmileSection::with_exercise_time(strikes, std_devs, Actual365Fixed::make(),
                                                        VolatilityType::ShiftedLognormal, exercise_time, 0.025, 0.0);
}

TEST(InterpolatedSmileSection, LinearInStrikeWithExtendedEndSegments) {
    // Volatilities 0.01 and 0.02 (std devs over sqrt(4)); slope 0.5.
    const auto s = section({0.01, 0.03}, {0.02, 0.04}, 4.0);
    struct Case {
        Real strike;
        Real volatility;
    };
    const Case cases[] = {
        {0.01, 0.01}, {0.02, 0.015}, {0.03, 0.02},
        {0.05, 0.03},                 // beyond the last strike, along the last segment
        {0.0, 0.005},                 // before the first strike, along the first segment
        {-0.01, 0.0}, {-1.0, 0.0},    // where the extended segment is negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strike);
        EXPECT_NEAR(s->volatility(c.strike), c.volatility, 1e-16);
    }
    EXPECT_NEAR(s->variance(0.02), 9e-4, 1e-18);
    EXPECT_EQ(s->min_strike(), 0.01);
    EXPECT_EQ(s->max_strike(), 0.03);
    EXPECT_EQ(s->atm_level(), 0.025);
    EXPECT_EQ(s->exercise_time(), 4.0);
    EXPECT_CORE_ERROR((void)s->reference_date(), "reference date not available for this instance");
    // The interpolation refuses a NaN strike.
    EXPECT_THROW((void)s->volatility(NaN), CoreError);
}

TEST(InterpolatedSmileSection, RefusesBadInputInOrder) {
    struct Case {
        std::vector<Real> strikes;
        std::vector<Real> std_devs;
        Real exercise_time;
        const char* message;
    };
    const Case cases[] = {
        {{}, {}, 1.0, "strikes must not be empty"},
        {{0.01, 0.03}, {0.02, 0.04, 0.05}, 1.0, "strikes and std_devs must have equal length (2 vs 3)"},
        // the length check comes before the order check
        {{0.03, 0.01}, {0.02}, -1.0, "strikes and std_devs must have equal length (2 vs 1)"},
        {{0.02, 0.01}, {0.02, 0.04}, 1.0, "strikes must be sorted in ascending order"},
        // the order check comes before the exercise-time check
        {{0.02, 0.01}, {0.02, 0.04}, -1.0, "strikes must be sorted in ascending order"},
        {{0.01, 0.03}, {0.02, 0.04}, -1.0, "exercise time (-1) must be non-negative"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const Case& c = cases[i];
        EXPECT_CORE_ERROR((void)section(c.strikes, c.std_devs, c.exercise_time), c.message);
    }
}

TEST(InterpolatedSmileSection, DegenerateNodesFailInTheInterpolation) {
    // Exercise time 0 or NaN makes the volatilities non-finite; equal strikes
    // pass the order check; one strike is too few.
    struct Case {
        std::vector<Real> strikes;
        Real exercise_time;
    };
    const Case cases[] = {{{0.01, 0.03}, 0.0}, {{0.01, 0.03}, NaN}, {{0.01, 0.01}, 1.0}, {{0.01}, 1.0}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const std::vector<Real> std_devs(cases[i].strikes.size(), 0.02);
        try {
            (void)section(cases[i].strikes, std_devs, cases[i].exercise_time);
            ADD_FAILURE() << "expected a CoreError";
        } catch (const CoreError& e) {
            EXPECT_NE(std::string(e.file()).find("core/math/interpolations/"), std::string::npos) << e.file();
        }
    }
}

}  // namespace interpolated_smile_section_test
}  // namespace orvane
