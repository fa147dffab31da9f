/*
 * Checks where concentrating_1d_mesher puts its nodes, with and without a concentration point, and
 * which input it refuses. The uniform, symmetric and required-point grids first pass a shared
 * check that locations increase and agree with the stored spacings, then each test looks at its
 * own placement rule. A further test compares two grids node by node, and the last one fixes the
 * order in which bad arguments are reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/methods/finitedifferences/meshers/concentrating_1d_mesher.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using CPoint = std::optional<std::pair<Real, Real>>;

// The first node has nothing below it and the last nothing above it, so those two spacings hold
// NULL_REAL. A failed ASSERT leaves only this helper; the calling test carries on.
void expect_consistent_spacings(const Fdm1dMesher& m) {
    ASSERT_EQ(m.dplus.size(), m.size());
    ASSERT_EQ(m.dminus.size(), m.size());
    EXPECT_EQ(m.dminus.front(), NULL_REAL);
    EXPECT_EQ(m.dplus.back(), NULL_REAL);
    for (std::size_t i = 0; i + 1 < m.size(); ++i) {
        EXPECT_GT(m.locations[i + 1], m.locations[i]);
        // Exact equality holds only if the spacings are differences of the stored locations; a
        // spacing taken from the mapping formula could differ in the last bit.
        EXPECT_EQ(m.dplus[i], m.locations[i + 1] - m.locations[i]);
        EXPECT_EQ(m.dminus[i + 1], m.dplus[i]);
    }
}

TEST(Concentrating1dMesher, WithoutAPointIsUniform) {
    const Fdm1dMesher m = concentrating_1d_mesher(11, std::nullopt, false, -2.3, 4.1);
    // The expected value repeats the rounding of i * (1.0 / 10.0), because i / 10.0 can differ: 3
    // * 0.1 gives 0.30000000000000004. The last node is compared with the end itself.
    for (std::size_t i = 0; i + 1 < m.size(); ++i)
        EXPECT_EQ(m.locations[i], -2.3 + (4.1 - -2.3) * (static_cast<Real>(i) * (1.0 / 10.0)));
    EXPECT_EQ(m.locations.back(), 4.1);
    expect_consistent_spacings(m);
}

TEST(Concentrating1dMesher, PointInTheMiddleGivesASymmetricGridDenseInTheMiddle) {
    const Fdm1dMesher m = concentrating_1d_mesher(21, std::pair{0.5, 0.1}, false, 0.0, 1.0);
    expect_consistent_spacings(m);
    // Nodes i and 20 - i mirror each other about 0.5, so their sum is start + end = 1. The odd
    // size puts node 10 on the centre.
    for (std::size_t i = 0; i < m.size(); ++i) EXPECT_NEAR(m.locations[i] + m.locations[20 - i], 1.0, 1e-15);
    EXPECT_NEAR(m.locations[10], 0.5, 1e-15);
    // spacings grow from the centre outwards
    EXPECT_LT(m.dplus[10], m.dplus[15]);
    EXPECT_LT(m.dplus[15], m.dplus[19]);
    EXPECT_LT(m.dplus[10] * 3.0, m.dplus[19]);
}

TEST(Concentrating1dMesher, RequiredPointLandsOnANode) {
    struct Case {
        Real c;
        Real density;
        std::size_t size;
    };
    // The points lie off the middle of [-2, 1] and the sizes run from 9 to 100, so a node does not
    // meet the point merely by symmetry.
    const Case cases[] = {{0.3, 0.1, 21}, {0.77, 0.05, 50}, {-1.2, 0.2, 9}, {0.001, 0.1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "c " << c.c << ", size " << c.size);
        const Fdm1dMesher m = concentrating_1d_mesher(c.size, std::pair{c.c, c.density}, true, -2.0, 1.0);
        expect_consistent_spacings(m);
        // The index of the required node is not known beforehand, so the nearest node is searched
        // and must then match the point to 1e-12.
        const auto nearest = std::min_element(m.locations.begin(), m.locations.end(), [&](Real a, Real b) {
            return std::fabs(a - c.c) < std::fabs(b - c.c);
        });
        EXPECT_NEAR(*nearest, c.c, 1e-12);
        const auto k = static_cast<std::size_t>(nearest - m.locations.begin());
        // An inner point must take an inner node, because nodes 0 and size - 1 belong to the
        // bounds. Even 0.001 stays below the last node.
        EXPECT_GE(k, 1u);
        EXPECT_LE(k, c.size - 2);
    }
}

TEST(Concentrating1dMesher, RequiredPointAtAnEndLeavesTheMappingUnchanged) {
    // A point on a bound is already a node, so requiring it has nothing to shift and both grids
    // must agree.
    for (const Real c : {0.0, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "c " << c);
        const Fdm1dMesher required = concentrating_1d_mesher(15, std::pair{c, 0.1}, true, 0.0, 1.0);
        const Fdm1dMesher free = concentrating_1d_mesher(15, std::pair{c, 0.1}, false, 0.0, 1.0);
        ASSERT_EQ(required.size(), free.size());
        for (std::size_t i = 0; i < free.size(); ++i) EXPECT_NEAR(required.locations[i], free.locations[i], 1e-15);
    }
}

TEST(Concentrating1dMesher, RefusesBadInputInItsOrder) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        Real start;
        Real end;
        CPoint c_point;
        bool require;
        const char* message;
    };
    // Rows with two faults show which check comes first: row 0 has equal bounds and a negative
    // density, and the bounds are reported. The NaN rows matter because each comparison with NaN
    // is false, so a check written as density <= 0 would let NaN through.
    const Case cases[] = {
        {1.0, 1.0, std::pair{0.5, -1.0}, true, "end must be larger than start"},
        {nan, 1.0, std::nullopt, false, "end must be larger than start"},
        {0.0, 1.0, std::nullopt, true, "cPoint is required in grid but not given"},
        // the position is checked before the density
        {0.0, 1.0, std::pair{1.5, 0.0}, false, "cPoint must be between start and end"},
        {0.0, 1.0, std::pair{-0.1, -1.0}, true, "cPoint must be between start and end"},
        {0.0, 1.0, std::pair{nan, 0.1}, false, "cPoint must be between start and end"},
        {0.0, 1.0, std::pair{0.5, 0.0}, false, "density > 0 required"},
        {0.0, 1.0, std::pair{0.5, -0.1}, true, "density > 0 required"},
        {0.0, 1.0, std::pair{0.5, nan}, false, "density > 0 required"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const Case& c = cases[i];
        EXPECT_CORE_ERROR((void)concentrating_1d_mesher(10, c.c_point, c.require, c.start, c.end), c.message);
    }
    // Zero points is expected as a fatal failure, not as the core error used for the rows above.
    EXPECT_FATAL((void)concentrating_1d_mesher(0, std::nullopt, false, 0.0, 1.0), "a mesher needs at least one point");
}

}  // namespace
}  // namespace orvane
