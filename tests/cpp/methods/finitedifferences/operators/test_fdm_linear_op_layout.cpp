/*
 * Checks how FdmLinearOpLayout maps grid coordinates to flat indices and back. Iteration is
 * recorded by walk and compared with the index formula, for two directions and for five. The
 * neighbour tests then step off both ends of a direction, where the lookup turns back into the
 * grid.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "core/methods/finitedifferences/operators/fdm_linear_op_layout.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Coordinates = std::vector<std::size_t>;

// Coordinates are copied at each step, so the list does not depend on the iterator as it moves on.
std::vector<std::pair<std::size_t, Coordinates>> walk(const FdmLinearOpLayout& layout) {
    std::vector<std::pair<std::size_t, Coordinates>> items;
    for (const auto& item : layout.iter())
        items.emplace_back(item.index(), Coordinates(item.coordinates().begin(), item.coordinates().end()));
    return items;
}

TEST(FdmLinearOpLayout, TwoDirectionsNumberThePointsFirstDirectionFastest) {
    const FdmLinearOpLayout layout({3, 2});
    // A direction's spacing is the product of the sizes before it, here 1 and 3; point (2, 1) has
    // index 2 + 3 * 1 = 5.
    EXPECT_EQ(Coordinates(layout.spacing().begin(), layout.spacing().end()), (Coordinates{1, 3}));
    EXPECT_EQ(layout.size(), 6u);
    const std::vector<std::pair<std::size_t, Coordinates>> expected{
        {0, {0, 0}}, {1, {1, 0}}, {2, {2, 0}}, {3, {0, 1}}, {4, {1, 1}}, {5, {2, 1}}};
    EXPECT_EQ(walk(layout), expected);
    for (const auto& [index, c] : expected) EXPECT_EQ(layout.index(c), index);
}

TEST(FdmLinearOpLayout, ManyDirectionsIterateLikeAnOdometer) {
    // more directions than the iterator keeps inline
    const FdmLinearOpLayout layout({2, 1, 3, 2, 2});
    EXPECT_EQ(layout.size(), 24u);
    const auto items = walk(layout);
    ASSERT_EQ(items.size(), 24u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "point " << i);
        EXPECT_EQ(items[i].first, i);
        EXPECT_EQ(layout.index(items[i].second), i);
    }
    // The last point has each coordinate at its maximum. With spacings 1, 2, 2, 6, 12 the index is
    // 1 + 0 + 4 + 6 + 12 = 23.
    EXPECT_EQ(items[23].second, (Coordinates{1, 0, 2, 1, 1}));
}

TEST(FdmLinearOpLayout, NeighboursReflectAtBothEnds) {
    const FdmLinearOpLayout line({5});
    struct Case {
        std::size_t coordinate;
        std::size_t below;
        std::size_t above;
    };
    // Reflection goes one step inside and does not stay on the edge: below 0 is 1, and above 4 is
    // 3.
    const Case cases[] = {{0, 1, 1}, {1, 0, 2}, {2, 1, 3}, {3, 2, 4}, {4, 3, 3}};
    auto item = line.begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "coordinate " << c.coordinate);
        EXPECT_EQ(line.neighbourhood(item, 0, -1), c.below);
        EXPECT_EQ(line.neighbourhood(item, 0, +1), c.above);
        // The iterator moves in step with the rows, so these must stay sorted by coordinate
        // without gaps.
        ++item;
    }

    // along the second direction of a 3 x 2 grid: rows of 3 apart
    const FdmLinearOpLayout grid({3, 2});
    auto point = grid.begin();
    ++point;  // (1, 0), index 1
    // Direction 1 has just two rows, so from row 0 both the reflected step down and the step up
    // reach row 1, index 1 + 3 = 4.
    EXPECT_EQ(grid.neighbourhood(point, 1, -1), 4u);
    EXPECT_EQ(grid.neighbourhood(point, 1, +1), 4u);
    EXPECT_EQ(grid.neighbourhood(point, 0, -1), 0u);
    EXPECT_EQ(grid.neighbourhood(point, 0, +1), 2u);
}

TEST(FdmLinearOpLayout, NoDirectionIsFatal) {
    // An empty list of sizes is a fatal failure and does not yield a layout of one point.
    EXPECT_FATAL(FdmLinearOpLayout(std::vector<std::size_t>{}), "layout needs at least one dimension");
}

}  // namespace
}  // namespace orvane
