/*
 * Checks how Simpson and segment integration treat their bounds: equal bounds give 0, reversed
 * bounds flip the sign, and bounds that are not finite are refused with both values in the
 * message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/integrals/segment_integral.hpp"
#include "core/math/integrals/simpson_integral.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(Integrator, EmptyReversedAndInfiniteIntervals) {
    const SimpsonIntegral simpson(1e-10, 100);
    int calls = 0;
    auto counting = [&calls](Real x) {
        ++calls;
        return x * x;
    };
    EXPECT_EQ(simpson.integrate(counting, 1.0, 1.0), 0.0);
    // Equal bounds return before the integrand is called, so it need not be defined there.
    EXPECT_EQ(calls, 0);
    const auto cube = [](Real x) { return x * x * x; };
    // Exact equality requires the reversed call to sum the same points and only negate the result.
    EXPECT_EQ(simpson.integrate(cube, 2.0, 1.0), -simpson.integrate(cube, 1.0, 2.0));
    const SegmentIntegral segment(8);
    EXPECT_EQ(segment.integrate(cube, 2.0, 1.0), -segment.integrate(cube, 1.0, 2.0));
    const Real inf = std::numeric_limits<Real>::infinity();
    EXPECT_CORE_ERROR((void)simpson.integrate(cube, 0.0, inf), "integration bounds must be finite, got [0, inf]");
    EXPECT_CORE_ERROR((void)segment.integrate(cube, std::nan(""), 1.0),
                      "integration bounds must be finite, got [NaN, 1]");
}

}  // namespace
}  // namespace orvane
