/*
 * Checks the bound handling around the minimiser's iterations: clipping the start into the box,
 * measuring how far the gradient can still move a point, and finding the longest step along a
 * direction. A missing bound is represented by an infinite one throughout, so the same arithmetic
 * serves open and closed sides.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "optimize/lbfgsb/driver.hpp"

namespace orvane::opt::lbfgsb {
namespace {

TEST(OptLbfgsbDriver, ProjectedStartClipsIntoTheBox) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The first coordinate comes down to its upper bound 2, the second goes up to its lower bound
    // -1, and the third is already inside.
    const auto clipped = projected_start(Problem{{5.0, -3.0, 0.5}, Bounds{{1.0, -1.0, -inf}, {2.0, inf, inf}}});
    EXPECT_EQ(clipped.x, (std::vector<double>{2.0, -1.0, 0.5}));
    const auto open = projected_start(Problem{{5.0}, std::nullopt});
    EXPECT_EQ(open.x, (std::vector<double>{5.0}));
    EXPECT_EQ(open.lower, (std::vector<double>{-inf}));
    EXPECT_EQ(open.upper, (std::vector<double>{inf}));
}

TEST(OptLbfgsbDriver, ProjectedNorm) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> lower{0.0, 0.0, 1.0, -inf}, upper{1.0, 1.0, 1.0, inf};
    const Box box{lower, upper};
    // Each coordinate counts with the smaller of |g| and the room left in the direction of -g, and
    // the largest of these is the norm. In the second row g = 3 but only 0.2 is left, hence 0.2.
    struct Case {
        std::vector<double> x, g;
        double expected;
    } cases[] = {
        {{0.0, 0.5, 1.0, 0.0}, {3.0, 0.0, 0.0, 0.0}, 0.0},     // at lower, pushed outward
        {{0.2, 0.5, 1.0, 0.0}, {3.0, 0.0, 0.0, 0.0}, 0.2},     // room 0.2 below
        {{0.5, 1.0, 1.0, 0.0}, {0.0, -2.0, 0.0, 0.0}, 0.0},    // at upper, pushed outward
        {{0.5, 0.5, 1.0, 0.0}, {0.0, 0.0, 9.0, 0.0}, 0.0},     // fixed coordinate
        {{0.5, 0.5, 1.0, 0.0}, {0.1, 0.0, 0.0, -7.0}, 7.0},    // open side lets |g| through
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(projected_norm(c.x, c.g, box), c.expected);
    }
    // With no coordinates the maximum is taken as 0.
    EXPECT_EQ(projected_norm(std::vector<double>{}, std::vector<double>{}, Box{}), 0.0);
}

TEST(OptLbfgsbDriver, LargestStep) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> lower{-1.0, -inf}, upper{2.0, inf};
    const Box box{lower, upper};
    // Coordinate 0 meets its upper bound 2 at step 2 / 4 = 0.5, and coordinate 1 has no bound to
    // meet.
    const auto bounded = largest_step(std::vector<double>{0.0, 0.0}, std::vector<double>{4.0, 1.0}, box);
    EXPECT_EQ(bounded.largest, 0.5);
    EXPECT_TRUE(bounded.bound_limited);
    // Moving down, the lower bound counts: -1 / -0.5 = 2.
    const auto down = largest_step(std::vector<double>{0.0, 0.0}, std::vector<double>{-0.5, 1.0}, box);
    EXPECT_EQ(down.largest, 2.0);
    const auto open = largest_step(std::vector<double>{0.0, 0.0}, std::vector<double>{0.0, 1.0}, box);
    // A zero component sets no limit and the other side is open, so the step falls back to the cap
    // 1e10.
    EXPECT_EQ(open.largest, 1e10);
    EXPECT_FALSE(open.bound_limited);
}

}  // namespace
}  // namespace orvane::opt::lbfgsb
