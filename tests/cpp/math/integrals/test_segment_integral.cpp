/*
 * Checks that the segment integral is the trapezoid rule on equal intervals, by counting integrand
 * calls and matching its known error, and that nearly equal bounds short-circuit to 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/math/integrals/segment_integral.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(SegmentIntegral, IsTheCompositeTrapezoidRule) {
    int calls = 0;
    auto one = [&calls](Real) {
        ++calls;
        return 1.0;
    };
    EXPECT_EQ(SegmentIntegral(4).integrate(one, 0.0, 1.0), 1.0);
    // Four intervals share their inner nodes, so there are five evaluations, not eight.
    EXPECT_EQ(calls, 5);
    // trapezoid error for x^2 on [0, 1] with n intervals is 1/(6 n^2)
    EXPECT_NEAR(SegmentIntegral(10).integrate([](Real x) { return x * x; }, 0.0, 1.0), 1.0 / 3.0 + 1.0 / 600.0,
                1e-15);
    EXPECT_NEAR(SegmentIntegral(1).integrate([](Real x) { return x; }, 0.0, 2.0), 2.0, 0.0);
}

TEST(SegmentIntegral, BoundsAHairApartGiveZeroWithoutEvaluating) {
    int calls = 0;
    auto f = [&calls](Real) {
        ++calls;
        return 1.0;
    };
    // The gap of 2^-50 is four times the double epsilon, yet it counts as an empty interval.
    EXPECT_EQ(SegmentIntegral(4).integrate(f, 1.0, 1.0 + std::ldexp(1.0, -50)), 0.0);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace orvane
