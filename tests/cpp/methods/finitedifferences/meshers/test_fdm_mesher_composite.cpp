/*
 * Checks that FdmMesherComposite spreads one-dimensional grids over a shared layout and reads
 * locations and spacings through each point's coordinate in the requested direction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(FdmMesherComposite, ReadsEachDirectionAtThePointsCoordinate) {
    const FdmMesherComposite mesher({uniform_1d_mesher(3, 0.0, 1.0), uniform_1d_mesher(2, 10.0, 14.0)});
    const auto& layout = *mesher.layout();
    EXPECT_EQ(std::vector<std::size_t>(layout.dims().begin(), layout.dims().end()), (std::vector<std::size_t>{3, 2}));

    // The index is i0 + 3 * i1, so direction 0 repeats every three points while direction 1 holds
    // its value for a block of three.
    EXPECT_EQ(mesher.locations(0).values(), (std::vector<Real>{0.0, 0.5, 1.0, 0.0, 0.5, 1.0}));
    EXPECT_EQ(mesher.locations(1).values(), (std::vector<Real>{10.0, 10.0, 10.0, 14.0, 14.0, 14.0}));

    // Points 2 and 5 end direction 0 and have no upper spacing; points 0 to 2 begin direction 1
    // and have no lower one.
    const std::vector<Real> dplus0{0.5, 0.5, NULL_REAL, 0.5, 0.5, NULL_REAL};
    const std::vector<Real> dminus1{NULL_REAL, NULL_REAL, NULL_REAL, 4.0, 4.0, 4.0};
    for (const auto& item : layout.iter()) {
        SCOPED_TRACE(::testing::Message() << "point " << item.index());
        EXPECT_EQ(mesher.dplus(item, 0), dplus0[item.index()]);
        EXPECT_EQ(mesher.dminus(item, 1), dminus1[item.index()]);
        EXPECT_EQ(mesher.location(item, 1), item.index() < 3 ? 10.0 : 14.0);
    }
}

TEST(FdmMesherComposite, NeedsAtLeastOneMesher) {
    EXPECT_FATAL(FdmMesherComposite(std::vector<Fdm1dMesher>{}), "layout needs at least one dimension");
}

}  // namespace
}  // namespace orvane
