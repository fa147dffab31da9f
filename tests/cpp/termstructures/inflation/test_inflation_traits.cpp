/*
 * Checks the bounds, starting guess and node writing that the zero and year-on-year traits supply
 * for solving curve nodes. Both must give the same bounds and guesses for the rows of the table;
 * they differ in how node 1 is stored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/termstructures/inflation/inflation_traits.hpp"

namespace orvane {
namespace {

TEST(InflationTraits, GuessAndBracketWithAndWithoutAnEarlierSolution) {
    const std::vector<Real> times{-0.3, 1.0, 2.0};
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        std::vector<Real> data;
        bool valid;
        Real min, max, guess;
    };
    // With an earlier solution the bounds come from the smallest and largest values in the data,
    // moved outwards by a factor of 2 whatever the sign. A smallest value of 0.01 is halved to
    // 0.005 but -0.02 is doubled to -0.04; a largest value of 0.03 gives 0.06 but -0.01 gives
    // -0.005. The guess is then the earlier value at node 2.
    const Case cases[] = {
        {{0.02, 0.02, 0.02}, false, -0.5, 0.5, 0.02},
        {{0.01, 0.01, 0.03}, true, 0.005, 0.06, 0.03},
        {{-0.02, -0.02, 0.03}, true, -0.04, 0.06, 0.03},
        {{-0.02, -0.02, -0.01}, true, -0.04, -0.005, -0.01},
        // NaN values are skipped
        {{nan, 0.01, 0.03}, true, 0.005, 0.06, 0.03},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(ZeroInflationTraits::min_value_after(2, times, c.data, c.valid), c.min);
        EXPECT_EQ(ZeroInflationTraits::max_value_after(2, times, c.data, c.valid), c.max);
        EXPECT_EQ(ZeroInflationTraits::guess(2, times, c.data, c.valid), c.guess);
        EXPECT_EQ(YoYInflationTraits::min_value_after(2, times, c.data, c.valid), c.min);
        EXPECT_EQ(YoYInflationTraits::max_value_after(2, times, c.data, c.valid), c.max);
        EXPECT_EQ(YoYInflationTraits::guess(2, times, c.data, c.valid), c.guess);
    }
    EXPECT_EQ(ZeroInflationTraits::pass_limit, 40u);
    EXPECT_EQ(YoYInflationTraits::pass_limit, 40u);
}

TEST(InflationTraits, ZeroNodeOneAlsoWritesTheBaseNode) {
    std::vector<Real> zero{0.0, 0.0, 0.0};
    ZeroInflationTraits::store_node(zero, 1, 0.03);
    ZeroInflationTraits::store_node(zero, 2, 0.04);
    EXPECT_EQ(zero, (std::vector<Real>{0.03, 0.03, 0.04}));

    // The distinct 0.025 shows that the year-on-year base node keeps its own value.
    std::vector<Real> yoy{0.025, 0.0, 0.0};
    YoYInflationTraits::store_node(yoy, 1, 0.03);
    EXPECT_EQ(yoy, (std::vector<Real>{0.025, 0.03, 0.0}));
}

}  // namespace
}  // namespace orvane
