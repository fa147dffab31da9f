/*
 * Pins the normal cumulative and its inverse to reference numbers, first separately and then as a
 * round trip from probability to quantile and back. The cumulative is checked in the centre, where
 * erf is enough, and far to the left, where a series takes over. The inverse has two entry points
 * that differ on bad input: the static standard_value reports a core error, while the member
 * evaluate, which adds mean and deviation, treats it as fatal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/distributions/inverse_cumulative.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

// The inverse must match the infallible concept and not the fallible one; an interface change that
// swaps them breaks the build here instead of at the callers.
static_assert(InverseCumulative<InverseCumulativeNormal>);
static_assert(!FallibleInverseCumulative<InverseCumulativeNormal>);

TEST(CumulativeNormal, CentralValues) {
    const CumulativeNormalDistribution n;
    EXPECT_EQ(n.value(0.0), 0.5);
    EXPECT_NEAR(n.value(1.0), 0.8413447460685429, 2.3e-16);
    // erf(z) + 1 cancels: the absolute error is about an ulp of 1
    EXPECT_NEAR(n.value(-3.0), 0.0013498980316300946, 2.3e-16);
    const CumulativeNormalDistribution shifted(1.0, 2.0);
    EXPECT_EQ(shifted.value(1.0), 0.5);
    // With mean 1 and deviation 2, x = 3 standardises to (3 - 1) / 2 = 1, hence the same expected
    // value as n.value(1.0) above.
    EXPECT_NEAR(shifted.value(3.0), 0.8413447460685429, 2.3e-16);
}

TEST(CumulativeNormal, FarLeftTailUsesTheAsymptoticSeries) {
    const CumulativeNormalDistribution n;
    // erf alone would give (1 - 0.9999999999999998) / 2 = 1.1e-16 at -10
    // the series is asymptotic: its smallest term, about exp(-z^2/2) relative,
    // bounds the accuracy (1.5e-8 at z = -6, negligible at -10)
    struct Case {
        Real x, expected, relative_tolerance;
    } cases[] = {
        {-6.0, 9.86587645037698e-10, 2e-8},
        {-10.0, 7.619853024160525e-24, 1e-13},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The tolerance scales with the expected value: at -10 it is about 7.6e-37. A fixed
        // tolerance such as 2.3e-16 would accept a result of plain 0 here.
        EXPECT_NEAR(n.value(c.x), c.expected, c.relative_tolerance * c.expected) << c.x;
    }
    // the density underflows to exactly 0 once z^2/2 >= 690
    EXPECT_EQ(n.value(-38.0), 0.0);
}

TEST(CumulativeNormal, NonFiniteArguments) {
    const CumulativeNormalDistribution n;
    EXPECT_TRUE(std::isnan(n.value(std::nan(""))));
    EXPECT_EQ(n.value(std::numeric_limits<Real>::infinity()), 1.0);
    EXPECT_EQ(n.value(-std::numeric_limits<Real>::infinity()), 0.0);
}

TEST(InverseCumulativeNormal, AcklamAccuracy) {
    // Acklam's approximation has relative error below 1.15e-9
    struct Case {
        Real p, quantile;
    } cases[] = {
        {1e-10, -6.361340902404057}, {0.001, -3.0902323061678136}, {0.02425, -1.972961051311885},
        {0.1, -1.2815515655446004},  {0.3, -0.5244005127080408},   {0.9, 1.2815515655446006},
        {0.99, 2.3263478740408408},  {0.999999, 4.753424308817087},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_NEAR(InverseCumulativeNormal::standard_value(c.p), c.quantile, 1.15e-9 * std::fabs(c.quantile))
            << c.p;
    }
    // The median has its own exact check because a tolerance relative to a quantile of 0 would
    // itself be 0.
    EXPECT_EQ(InverseCumulativeNormal::standard_value(0.5), 0.0);
    // Acklam's method switches formula at 0.02425. The table holds the break point itself and this
    // is the nearest double below it, so both sides of the switch must give the same quantile
    // within the error bound.
    const Real below = std::nextafter(0.02425, 0.0);
    EXPECT_NEAR(InverseCumulativeNormal::standard_value(below), -1.972961051311885, 1.15e-9 * 2);
}

TEST(InverseCumulativeNormal, EndsOfTheRange) {
    struct Case {
        Real p, quantile;
    } cases[] = {
        {1.0, MAX_REAL},
        {1.0 + 42 * EPSILON, MAX_REAL},
        {0.0, -MAX_REAL},
        {-0.0, -MAX_REAL},
        {-1e-17, -MAX_REAL},
    };
    // Rounding noise just outside [0, 1] counts as the end point: 1 + 42 EPSILON is read as 1 and
    // -1e-17 as 0. Both ends give a finite, huge quantile rather than an infinity.
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(InverseCumulativeNormal::standard_value(c.p), c.quantile) << c.p;
    }

    struct Failure {
        Real p;
        const char* message;
    } failures[] = {
        {1.5, "InverseCumulativeNormal(1.5) undefined: must be 0 < x < 1"},
        {1.0 + 64 * EPSILON, "InverseCumulativeNormal(1.0000000000000142) undefined: must be 0 < x < 1"},
        {-1e-10, "InverseCumulativeNormal(-0.0000000001) undefined: must be 0 < x < 1"},
        {std::nan(""), "InverseCumulativeNormal(NaN) undefined: must be 0 < x < 1"},
    };
    // These inputs are too far out to pass as rounding noise: 1 + 64 EPSILON fails where 1 + 42
    // EPSILON passed, and -1e-10 fails where -1e-17 passed.
    for (std::size_t row = 0; row < std::size(failures); ++row) {
        const auto& f = failures[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)InverseCumulativeNormal::standard_value(f.p), f.message);
    }
}

TEST(InverseCumulativeNormal, EvaluateScalesTheStandardQuantile) {
    const InverseCumulativeNormal standard;
    EXPECT_EQ(standard.evaluate(0.5), 0.0);
    const InverseCumulativeNormal n(1.0, 2.0);
    EXPECT_EQ(n.evaluate(0.5), 1.0);
    // Exact equality holds only while evaluate computes mean + deviation * quantile with the same
    // standard quantile.
    EXPECT_EQ(n.evaluate(0.9), 1.0 + 2.0 * InverseCumulativeNormal::standard_value(0.9));
    EXPECT_FATAL((void)n.evaluate(1.5), "inverse cumulative normal is finite for a uniform deviate in (0, 1)");
}

TEST(InverseCumulativeNormal, InvertsTheCumulative) {
    const CumulativeNormalDistribution n;
    // a relative quantile error d moves the probability by about (z^2 + 1) d relative
    for (Real p : {1e-12, 1e-5, 0.01, 0.2, 0.5, 0.75, 0.975, 0.9999}) {
        const Real z = InverseCumulativeNormal::standard_value(p);
        // The error is measured against the nearer tail, since 1 - p is the small quantity on the
        // right. For p = 0.9999, z is about 3.72 and the allowance about 2.6e-12; the factor 1.5
        // leaves room over the first-order estimate.
        const Real tail = std::fmin(p, 1.0 - p);
        EXPECT_NEAR(n.value(z), p, 1.5 * 1.15e-9 * (z * z + 1.0) * tail) << p;
    }
}

}  // namespace
}  // namespace orvane
