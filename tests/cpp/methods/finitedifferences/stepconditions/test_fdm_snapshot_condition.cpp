/*
 * Checks that a snapshot condition stores a copy of the array when applied at exactly its own
 * time, and stays empty at other times.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/methods/finitedifferences/stepconditions/fdm_snapshot_condition.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(FdmSnapshotCondition, RecordsACopyAtItsTimeOnly) {
    const FdmSnapshotCondition snapshot(0.1);
    Array a{1.0, 2.0};
    EXPECT_FALSE(snapshot.has_values());
    // The nearest doubles on both sides of 0.1 must miss, so the time match has no tolerance.
    for (const Real t : {std::nextafter(0.1, 1.0), std::nextafter(0.1, 0.0), 0.2}) {
        snapshot.apply_to(a, t);
        EXPECT_FALSE(snapshot.has_values()) << "t " << t;
    }
    snapshot.apply_to(a, 0.1);
    EXPECT_EQ(snapshot.values(), a);
    a[0] = 7.0;  // a copy, not a view
    EXPECT_EQ(snapshot.values(), (Array{1.0, 2.0}));
    // a later visit replaces the values
    snapshot.apply_to(a, 0.1);
    EXPECT_EQ(snapshot.values(), (Array{7.0, 2.0}));
}

}  // namespace
}  // namespace orvane
