/*
 * Pins Array, a sequence of reals that behaves as a value: construction, elementwise sum, scaling,
 * copying, equality and the debug text. Operators yield new arrays, and adding arrays of different
 * lengths ends in a fatal error.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/array.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(Array, ConstructorsGiveTheStatedElements) {
    EXPECT_TRUE(Array::with_size(0).empty());
    EXPECT_TRUE(Array::filled(0, 7.0).empty());
    // with_size must set its elements to zero for this to hold.
    EXPECT_EQ(Array::filled(3, 0.0), Array::with_size(3));
    EXPECT_EQ(Array::filled(2, 1.5), (Array{1.5, 1.5}));
    const Array a{1.0, -2.0};
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1], -2.0);
}

TEST(Array, ArithmeticReturnsFreshValues) {
    const Array a{1.0, 2.0};
    const Array b{0.5, -4.0};
    EXPECT_EQ(a + b, (Array{1.5, -2.0}));
    EXPECT_EQ(a * 3.0, (Array{3.0, 6.0}));
    EXPECT_EQ(a, (Array{1.0, 2.0}));  // operands untouched
    Array copy = a;
    copy[0] = 9.0;
    EXPECT_EQ(a[0], 1.0);  // copies are deep
    EXPECT_EQ(Array() + Array(), Array());
}

TEST(Array, NaNPassesThrough) {
    const Array a{std::nan(""), 1.0};
    // NaN is unequal to itself, so comparing whole arrays could not confirm this result.
    EXPECT_TRUE(std::isnan((a * 2.0)[0]));
    EXPECT_TRUE(std::isnan((a + a)[0]));
}

TEST(Array, AddingDifferentLengthsIsFatal) {
    EXPECT_FATAL((void)(Array{1.0, 2.0} + Array{1.0, 2.0, 3.0}), "array size mismatch");
}

TEST(Array, DebugForm) {
    // The text keeps .0 on whole numbers, the sign of a negative zero and the short exponent form.
    EXPECT_EQ(fmt("{}", debug(Array{1.0, 2.5})), "Array { data: [1.0, 2.5] }");
    EXPECT_EQ(fmt("{}", debug(Array())), "Array { data: [] }");
    EXPECT_EQ(fmt("{}", debug(Array{1e-5, -0.0})), "Array { data: [1e-5, -0.0] }");
}

}  // namespace
}  // namespace orvane
