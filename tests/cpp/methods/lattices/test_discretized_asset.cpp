/*
 * Follows a discretized asset through its life on a lattice: unplaced, initialised at a time,
 * adjusted, rolled back and placed again on another lattice. Most checks concern the bookkeeping
 * that keeps an adjustment from running twice at one time, which compares the current time with
 * the latest adjusted one up to rounding. A probe asset records when its hooks run, and a discount
 * bond checks rolled-back values against the curve.
 */
#include "core/methods/lattices/discretized_asset.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/methods/lattices/discretized_discount_bond.hpp"
#include "tests/cpp/methods/lattices/lattice_test_support.hpp"
#include "tests/cpp/models/shortrate/short_rate_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::discretized_asset_test {

using lattice_test::hull_white_lattice;
using lattice_test::Probe;

TEST(DiscretizedAsset, StartsUnplaced) {
    const Probe probe;
    EXPECT_TRUE(probe.values().empty());
    EXPECT_EQ(probe.time(), 0.0);
    // The largest real stands for no adjustment so far, so a first adjustment at an ordinary time
    // is not mistaken for a repeat.
    EXPECT_EQ(probe.base().latest_pre_adjustment, MAX_REAL);
    EXPECT_EQ(probe.base().latest_post_adjustment, MAX_REAL);
    EXPECT_EQ(probe.method(), nullptr);
}

TEST(DiscretizedAsset, NeedsAMethodBeforeMoving) {
    Probe probe;
    EXPECT_CORE_ERROR(probe.rollback(0.0), "asset is not initialized on any method");
    EXPECT_CORE_ERROR(probe.partial_rollback(0.0), "asset is not initialized on any method");
    EXPECT_CORE_ERROR((void)probe.present_value(), "asset is not initialized on any method");
    EXPECT_CORE_ERROR((void)probe.require_method(), "asset is not initialized on any method");
    // Unlike the calls above, this one ends in a fatal failure, not in an error a caller can
    // catch.
    EXPECT_FATAL((void)probe.is_on_time(0.0), "asset is not initialized on any method");
}

TEST(DiscretizedAsset, AdjustsOncePerTimeUpToRounding) {
    const auto lattice = hull_white_lattice(TimeGrid(2.0, 4));
    struct Case {
        const char* name;
        Real second_time;
        std::size_t runs;
    };
    const Case cases[] = {
        {"same time", 1.0, 1},
        {"1e-16 relative", 1.0 * (1.0 + 1e-16), 1},
        {"2e-16 relative", 1.0 + 2.220446049250313e-16, 1},
        {"1e-13 relative", 1.0 * (1.0 + 1e-13), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        probe.initialize(lattice, 1.0);
        probe.adjust_values();
        // Moves the clock without a rollback, so the second adjustment differs from the first in
        // its time alone.
        probe.set_time(c.second_time);
        probe.adjust_values();
        EXPECT_EQ(probe.pre_times.size(), c.runs);
        EXPECT_EQ(probe.post_times.size(), c.runs);
    }
}

TEST(DiscretizedAsset, TimeZeroNextToATinyLatestTimeCountsAsAdjusted) {
    Probe probe;
    // The probe is still at time 0, where a relative tolerance has nothing to scale with. The
    // bound is (42 eps)^2, about 8.7e-29: 1e-30 lies below it and counts as already adjusted,
    // while 1e-27 lies above it and lets the post hook run.
    probe.base_mut().latest_pre_adjustment = 1e-30;
    probe.base_mut().latest_post_adjustment = 1e-27;  // beyond (42 eps)^2
    probe.adjust_values();
    EXPECT_TRUE(probe.pre_times.empty());
    EXPECT_EQ(probe.post_times.size(), 1u);
}

TEST(DiscretizedAsset, FailedHookRunsAgainNextTime) {
    Probe probe;
    probe.set_time(0.5);
    probe.fail_next_pre = true;
    EXPECT_THROW(probe.adjust_values(), CoreError);
    // The time is recorded after the hook succeeds. Were it recorded before, the retry below would
    // be skipped as a repeat.
    EXPECT_EQ(probe.base().latest_pre_adjustment, MAX_REAL);
    EXPECT_TRUE(probe.post_times.empty());  // the first error stops adjust_values
    probe.adjust_values();
    EXPECT_EQ(probe.pre_times, std::vector<Real>{0.5});
    EXPECT_EQ(probe.base().latest_pre_adjustment, 0.5);
}

TEST(DiscretizedAsset, IsOnTimeComparesTheNearestGridTime) {
    const auto lattice = hull_white_lattice(TimeGrid(2.0, 4));
    Probe probe;
    probe.initialize(lattice, 1.0);
    struct Case {
        Real t;
        bool on_time;
    };
    // The asset stands at 1.0 on the grid 0, 0.5, 1, 1.5, 2. The answer is whether the grid time
    // nearest to t is that one, not whether t is close to it, and times outside the grid go to its
    // nearest end.
    const Case cases[] = {
        {1.0, true},
        {1.0 + 4e-16, true},   // a rounding away from the node
        {0.9, true},           // 1.0 is still the nearest node
        {1.25, true},          // halfway: the earlier node wins
        {1.26, false},         // nearest is 1.5
        {0.74, false},         // nearest is 0.5
        {-3.0, false},         // nearest is 0
        {9.0, false},          // nearest is 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "t = " << c.t);
        EXPECT_EQ(probe.is_on_time(c.t), c.on_time);
    }
}

TEST(DiscretizedAsset, ReinitializingReplacesMethodAndValues) {
    const auto first = hull_white_lattice(TimeGrid(2.0, 4));
    const auto second = hull_white_lattice(TimeGrid(2.0, 2));
    DiscretizedDiscountBond bond;
    bond.initialize(first, 1.5);
    bond.rollback(0.5);
    bond.initialize(second, 1.0);
    // The second grid has steps of 1.0, so time 1.0 is its level 1. The bond must have that
    // level's size and hold 1.0 throughout, with nothing left from the rollback on the first
    // lattice.
    EXPECT_EQ(bond.method(), second);
    EXPECT_EQ(bond.time(), 1.0);
    EXPECT_EQ(bond.values(), std::vector<Real>(second->impl().tree().size(1), 1.0));
    EXPECT_TRUE(bond.mandatory_times().empty());
}

TEST(DiscretizedDiscountBond, RolledBackOnFittedTreeIsWorthTheCurveDiscount) {
    const auto curve = short_rate_test::sloped();
    const std::vector<Real> mandatory{5.0};
    // Making 5.0 a mandatory time puts the maturity exactly on a grid node, where the bond is then
    // initialised.
    const auto lattice = hull_white_lattice(TimeGrid::with_mandatory_times(mandatory, 60), curve);
    DiscretizedDiscountBond bond;
    bond.initialize(lattice, 5.0);
    bond.rollback(0.0);
    // Time 0 is the root of the tree, a single node, so its value is the present value.
    ASSERT_EQ(bond.values().size(), 1u);
    EXPECT_NEAR(bond.present_value(), curve->discount(5.0), 1e-13 * curve->discount(5.0));
    EXPECT_EQ(bond.present_value(), bond.values()[0]);
}

}  // namespace orvane::discretized_asset_test
