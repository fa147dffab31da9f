/*
 * Checks that a new multi-path starts as zeros, with its assets sharing one time grid object, and
 * that an asset count of zero is refused.
 */
#include <gtest/gtest.h>

#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/multi_path.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace multi_path_test {

TEST(MultiPath, OneZeroPathPerAssetOnOneGrid) {
    const MultiPath paths(3, TimeGrid(2.0, 4));
    ASSERT_EQ(paths.asset_number(), 3u);
    // Four steps give five points, because the start time counts too.
    EXPECT_EQ(paths.path_size(), 5u);
    for (const Path& path : paths) {
        EXPECT_EQ(path.shared_time_grid().get(), paths[0].shared_time_grid().get());
        for (std::size_t i = 0; i < path.length(); ++i) EXPECT_EQ(path[i], 0.0);
    }
}

TEST(MultiPath, RefusesZeroAssets) {
    EXPECT_CORE_ERROR((void)MultiPath(0, TimeGrid(1.0, 2)), "number of asset must be positive");
}

}  // namespace multi_path_test
}  // namespace orvane
