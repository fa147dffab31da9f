/*
 * Checks erf at its special points, for tiny arguments, against tabulated references and for
 * oddness. Comparison is exact where the result is pinned to the last bit, and uses a relative
 * bound where only rounding accuracy can be asked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/error_function.hpp"

namespace orvane {
namespace {

TEST(ErrorFunction, SpecialValues) {
    const Real inf = std::numeric_limits<Real>::infinity();
    EXPECT_EQ(erf(0.0), 0.0);
    // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign of a zero result has to be read with
    // signbit.
    EXPECT_FALSE(std::signbit(erf(0.0)));
    EXPECT_EQ(erf(-0.0), 0.0);
    EXPECT_TRUE(std::signbit(erf(-0.0)));
    EXPECT_EQ(erf(inf), 1.0);
    EXPECT_EQ(erf(-inf), -1.0);
    EXPECT_TRUE(std::isnan(erf(std::nan(""))));
    // from 6 on the value is 1 - 2^-52, never 1
    EXPECT_EQ(erf(6.0), 0.9999999999999998);
    EXPECT_EQ(erf(1e300), 0.9999999999999998);
    EXPECT_EQ(erf(-6.0), -0.9999999999999998);
}

TEST(ErrorFunction, TinyArguments) {
    // erf(x) ~ 2x/sqrt(pi) = x + 0.128379... x
    EXPECT_NEAR(erf(1e-310) / 1e-310, 1.1283791670955126, 1e-4);  // subnormal: only a few digits survive
    EXPECT_GT(erf(1e-310), 0.0);
    // The expected value is written as x + c * x; a single factor 1.128... could round differently
    // and break the exact comparison.
    EXPECT_EQ(erf(1e-20), 1e-20 + 1.28379167095512586316e-01 * 1e-20);
    EXPECT_EQ(erf(-1e-20), -erf(1e-20));
}

TEST(ErrorFunction, AgreesWithHighPrecisionValuesInEveryInterval) {
    // references from 40-digit arithmetic; fdlibm is accurate to about one ulp
    struct Case {
        Real x, erf;
    } cases[] = {
        {0.1, 0.1124629160182849},  {0.5, 0.5204998778130465},  {-0.7, -0.6778011938374184},
        {1.0, 0.8427007929497149},  {1.2, 0.9103139782296353},  {2.0, 0.9953222650189527},
        {-2.5, -0.999593047982555}, {2.9, 0.9999589021219005},  {3.5, 0.9999992569016276},
        {5.0, 0.9999999999984626},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The bound scales with the reference: about 2.6e-17 at x = 0.1, but about 2.3e-16 at x =
        // 5.
        EXPECT_NEAR(erf(c.x), c.erf, 2.3e-16 * std::fabs(c.erf)) << c.x;
    }
}

TEST(ErrorFunction, IsOdd) {
    for (Real x : {1e-12, 0.3, 0.9, 1.4, 2.2, 4.0, 7.0}) EXPECT_EQ(erf(-x), -erf(x)) << x;
}

}  // namespace
}  // namespace orvane
