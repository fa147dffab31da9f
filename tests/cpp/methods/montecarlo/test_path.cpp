/*
 * Covers the single-asset path: zeros when no values are given, one value required per grid time,
 * and a grid that copies share instead of duplicating.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/path.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace path_test {

TEST(Path, EmptyValuesGiveZerosOnTheGrid) {
    const Path path(TimeGrid(1.0, 4));
    ASSERT_EQ(path.length(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(path[i], 0.0);
    EXPECT_EQ(path.time(4), 1.0);
}

TEST(Path, ValuesMustMatchTheGridTimes) {
    const TimeGrid grid(1.0, 2);
    const Path path(grid, Array{1.0, 2.0, 3.0});
    EXPECT_EQ(path.front(), 1.0);
    EXPECT_EQ(path.back(), 3.0);
    // Two steps mean three times, so both one value too few and one too many are refused.
    EXPECT_CORE_ERROR((void)Path(grid, Array{1.0, 2.0}), "different number of times and asset values");
    EXPECT_CORE_ERROR((void)Path(grid, Array{1.0, 2.0, 3.0, 4.0}), "different number of times and asset values");
}

TEST(Path, CopiesShareTheGrid) {
    const auto grid = std::make_shared<const TimeGrid>(1.0, 3);
    const Path path(grid);
    const Path copy = path;  // NOLINT(performance-unnecessary-copy-initialization)
    // Comparing addresses proves sharing, which equal grid contents would not.
    EXPECT_EQ(copy.shared_time_grid().get(), grid.get());
}

}  // namespace path_test
}  // namespace orvane
