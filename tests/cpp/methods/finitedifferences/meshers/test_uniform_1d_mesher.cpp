/*
 * Checks the evenly spaced grid of uniform_1d_mesher: exact nodes, one stored step for the
 * spacings, the single-point case and refused bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(Uniform1dMesher, FivePointsOnTheUnitInterval) {
    const Fdm1dMesher m = uniform_1d_mesher(5, 0.0, 1.0);
    // Multiples of 0.25 are exact in binary, so whole vectors can be compared without a tolerance.
    EXPECT_EQ(m.locations, (std::vector<Real>{0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(m.dplus, (std::vector<Real>{0.25, 0.25, 0.25, 0.25, NULL_REAL}));
    EXPECT_EQ(m.dminus, (std::vector<Real>{NULL_REAL, 0.25, 0.25, 0.25, 0.25}));
}

TEST(Uniform1dMesher, LastPointIsExactlyTheEnd) {
    // -2.3 + 10 h rounds to 4.099999999999999: the end is written, not computed
    const Fdm1dMesher m = uniform_1d_mesher(11, -2.3, 4.1);
    EXPECT_EQ(m.locations.back(), 4.1);
    EXPECT_EQ(m.locations.front(), -2.3);
    // The spacings must equal this step itself. Differences of neighbouring locations carry their
    // own rounding and need not match it bit for bit.
    const Real h = (4.1 - -2.3) / 10.0;
    for (std::size_t i = 0; i + 1 < m.size(); ++i) {
        EXPECT_EQ(m.locations[i], -2.3 + h * static_cast<Real>(i));
        EXPECT_EQ(m.dplus[i], h);
        EXPECT_EQ(m.dminus[i + 1], h);
    }
}

TEST(Uniform1dMesher, SinglePointIsTheEnd) {
    const Fdm1dMesher m = uniform_1d_mesher(1, -1.0, 2.0);
    // One point leaves no interval to divide by, and the rule that the last node is the end wins
    // over the start. Neither side has a neighbour.
    EXPECT_EQ(m.locations, (std::vector<Real>{2.0}));
    EXPECT_EQ(m.dplus, (std::vector<Real>{NULL_REAL}));
    EXPECT_EQ(m.dminus, (std::vector<Real>{NULL_REAL}));
}

TEST(Uniform1dMesher, RefusesBoundsOutOfOrder) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    // NaN on either side makes end > start false, so it is refused with the same message as
    // reversed or equal bounds.
    const std::pair<Real, Real> bounds[] = {{1.0, 1.0}, {2.0, 1.0}, {nan, 1.0}, {0.0, nan}};
    for (const auto& [start, end] : bounds) {
        SCOPED_TRACE(::testing::Message() << start << " .. " << end);
        EXPECT_CORE_ERROR((void)uniform_1d_mesher(5, start, end), "end must be larger than start");
    }
    EXPECT_FATAL((void)uniform_1d_mesher(0, 0.0, 1.0), "a mesher needs at least one point");
}

}  // namespace
}  // namespace orvane
