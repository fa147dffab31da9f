/*
 * Pins down which arrays a finite domain accepts, with and without the demand for positive values,
 * and the bounds it reports for them.
 */
#include "core/models/equity/finite_domain.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvane::finite_domain_test {

// The table sits on the edges: the smallest subnormal 5e-324 counts as positive, both zeros do
// not, and MAX_REAL still counts as finite.
TEST(FiniteDomain, AcceptsFiniteValuesAndPositiveOnesWhenAsked) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Real inf = std::numeric_limits<Real>::infinity();
    struct Case {
        Real value;
        bool positive_accepts;
        bool unsigned_accepts;
    };
    const Case cases[] = {
        {1.0, true, true},          {5e-324, true, true},       {0.0, false, true},
        {-0.0, false, true},        {-1e300, false, true},      {MAX_REAL, true, true},
        {nan, false, false},        {inf, false, false},        {-inf, false, false},
    };
    const FiniteDomain positive(true);
    const FiniteDomain any(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(positive.test(Array{c.value}), c.positive_accepts);
        EXPECT_EQ(any.test(Array{c.value}), c.unsigned_accepts);
    }
    // An empty array has no element to refuse. In the next check the good first element must not
    // hide the bad second one.
    EXPECT_TRUE(positive.test(Array()));
    EXPECT_FALSE(positive.test(Array{1.0, -0.0}));
}

TEST(FiniteDomain, Bounds) {
    const Array x{1.0, 2.0};
    // The reported bound is 0 although test() refuses 0 itself, so a value on the bound is not
    // necessarily accepted.
    EXPECT_EQ(FiniteDomain(true).lower_bound(x), (Array{0.0, 0.0}));
    EXPECT_EQ(FiniteDomain(false).lower_bound(x), (Array{-MAX_REAL, -MAX_REAL}));
    EXPECT_EQ(FiniteDomain(true).upper_bound(x), (Array{MAX_REAL, MAX_REAL}));
}

}  // namespace orvane::finite_domain_test
