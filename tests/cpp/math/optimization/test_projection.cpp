/*
 * Tests the mapping between a full parameter vector and its free entries, where true in the mask
 * marks an entry as fixed. Projecting drops the fixed entries, and including puts them back with
 * their construction values, so the 5 dropped below returns as 2.
 */
#include "core/math/optimization/projection.hpp"

#include <gtest/gtest.h>

#include "tests/cpp/test_support.hpp"

namespace orvane::projection_test {

TEST(Projection, ProjectsAndIncludesTheFreeEntriesInOrder) {
    const Projection projection(Array{1.0, 2.0, 3.0}, {false, true, false});
    EXPECT_EQ(projection.free_count(), 2u);
    EXPECT_EQ(projection.project(Array{4.0, 5.0, 6.0}), (Array{4.0, 6.0}));
    EXPECT_EQ(projection.include(Array{7.0, 8.0}), (Array{7.0, 2.0, 8.0}));
    // the fixed value is the one given at construction, for ever after
    EXPECT_EQ(projection.include(Array{0.0, 0.0}), (Array{0.0, 2.0, 0.0}));

    // Without a mask no entry is fixed, and both directions return their input.
    const Projection all_free(Array{1.0, 2.0, 3.0});
    EXPECT_EQ(all_free.free_count(), 3u);
    EXPECT_EQ(all_free.project(Array{4.0, 5.0, 6.0}), (Array{4.0, 5.0, 6.0}));
    EXPECT_EQ(all_free.include(Array{7.0, 8.0, 9.0}), (Array{7.0, 8.0, 9.0}));
}

TEST(Projection, RefusesAMaskOfAnotherLengthAndNoFreeParameter) {
    EXPECT_CORE_ERROR(Projection(Array{1.0, 2.0}, {true}), "fixedParameters_.size()!=parametersFreedoms_.size()");
    // the length check comes first
    EXPECT_CORE_ERROR(Projection(Array{}, {true}), "fixedParameters_.size()!=parametersFreedoms_.size()");
    // An empty vector without a mask passes the length check and is refused for having nothing
    // free.
    EXPECT_CORE_ERROR(Projection(Array{}), "numberOfFreeParameters==0");
    EXPECT_CORE_ERROR(Projection(Array{1.0, 2.0}, {true, true}), "numberOfFreeParameters==0");
}

TEST(Projection, AssertsTheLengthsOfItsVectors) {
    const Projection projection(Array{1.0, 2.0, 3.0}, {false, true, false});
    EXPECT_FATAL((void)projection.project(Array{1.0, 2.0}), "parameters.size()!=parametersFreedoms_.size()");
    // The full length of 3 is wrong here, since include takes just the 2 free entries.
    EXPECT_FATAL((void)projection.include(Array{1.0, 2.0, 3.0}), "projectedParameters.size()!=numberOfFreeParameters");
}

}  // namespace orvane::projection_test
