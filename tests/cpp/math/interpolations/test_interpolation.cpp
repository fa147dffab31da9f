#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/interpolations/interpolation.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(InterpolationLocate, FindsTheSegmentStartingAtOrBeforeTheQuery) {
    const std::vector<Real> x{0.0, 1.0, 2.0, 4.0, 8.0};
    struct Case {
        Real q;
        std::size_t segment;
    };
    const Case cases[] = {
        {-5.0, 0}, {0.0, 0}, {0.5, 0}, {1.0, 1},  // an interior node takes the segment to its right
        {3.9, 2},  {4.0, 3}, {7.0, 3}, {8.0, 3},  // the last node takes the last segment
        {9.0, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(interpolation_detail::locate(x, c.q), c.segment) << c.q;
}

TEST(InterpolationLocate, AgreesWithALinearScanOnManyNodes) {
    std::vector<Real> x;
    for (int i = 0; i < 37; ++i) x.push_back(i * 0.75 + (i % 3) * 0.1);
    for (Real q = -1.0; q < 30.0; q += 0.05) {
        std::size_t expected = 0;
        for (std::size_t i = 0; i + 1 < x.size(); ++i)
            if (x[i] <= q) expected = i;
        EXPECT_EQ(interpolation_detail::locate(x, q), expected) << q;
    }
}

TEST(InterpolationRangeCheck, RefusesNaNAlwaysAndOutsideUnlessAllowed) {
    using interpolation_detail::check_range;
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    EXPECT_NO_THROW(check_range(0.0, 0.0, 2.0, false));
    EXPECT_NO_THROW(check_range(2.0, 0.0, 2.0, false));
    EXPECT_NO_THROW(check_range(3.0, 0.0, 2.0, true));
    EXPECT_CORE_ERROR(check_range(nan, 0.0, 2.0, false), "interpolation cannot be evaluated at NaN");
    EXPECT_CORE_ERROR(check_range(nan, 0.0, 2.0, true), "interpolation cannot be evaluated at NaN");
    EXPECT_CORE_ERROR(check_range(2.5, 0.0, 2.0, false),
                      "interpolation range is [0, 2]: extrapolation at 2.5 not allowed");
    EXPECT_CORE_ERROR(check_range(-1e-7, 0.0, 2.0, false),
                      "interpolation range is [0, 2]: extrapolation at -0.0000001 not allowed");
}

}  // namespace
}  // namespace orvane
