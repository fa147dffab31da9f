/*
 * Checks the lattice's side of backward induction: state prices, placing an asset on a level, and
 * rolling it back level by level with adjustments along the way. Much of it runs on the grid 0,
 * 0.5, 1, 1.5, 2, where a level index is twice its time. A Probe records the times at which its
 * adjustments run, and discount bonds give values that can be checked. InterruptAt installs a
 * global hook for its scope and shares two counters with it, so that a rollback can be stopped at
 * a chosen poll and then continued.
 */
#include "core/methods/lattices/tree_lattice_1d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/interrupt.hpp"
#include "core/methods/lattices/discretized_discount_bond.hpp"
#include "tests/cpp/methods/lattices/lattice_test_support.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::tree_lattice_1d_test {

using lattice_test::hull_white_lattice;
using lattice_test::Probe;

// Ctrl-C, as the hook sees it: polls are counted and the `at`-th one throws.
struct Interrupted {};
// At namespace scope because the hook is a lambda without captures and can reach no local state.
int g_polls = 0;
int g_interrupt_at = 0;

class InterruptAt {
public:
    explicit InterruptAt(int at) {
        // The count restarts before the hook goes in. The first poll makes it 1, so an `at` of -1
        // just counts and throws nothing.
        g_polls = 0;
        g_interrupt_at = at;
        set_interrupt_hook([] {
            if (++g_polls == g_interrupt_at) throw Interrupted{};
        });
    }
    // Runs during unwinding as well, so a thrown Interrupted leaves no hook behind for the next
    // test.
    ~InterruptAt() { set_interrupt_hook(nullptr); }
    InterruptAt(const InterruptAt&) = delete;
    InterruptAt& operator=(const InterruptAt&) = delete;
};

TEST(TreeLattice1D, StatePricesStartAtOneAndSpreadByTheRootMoves) {
    const auto lattice = hull_white_lattice(TimeGrid(2.0, 4));
    EXPECT_EQ(lattice->state_prices(0), std::vector<Real>{1.0});
    // Level 1 is reached from the single root node, so a state price there is one discount times
    // one branch probability.
    const std::vector<Real> q1 = lattice->state_prices(1);
    ASSERT_EQ(q1.size(), 3u);
    const Real root_discount = lattice->impl().discount(0, 0);
    for (std::size_t b = 0; b < 3; ++b) EXPECT_EQ(q1[b], root_discount * lattice->impl().tree().probability(0, 0, b));
}

TEST(TreeLattice1D, InitializePlacesTheAssetOnItsLevel) {
    const auto lattice = hull_white_lattice(TimeGrid(2.0, 4));
    Probe probe;
    probe.initialize(lattice, 1.0);
    EXPECT_EQ(probe.time(), 1.0);
    EXPECT_EQ(probe.values().size(), lattice->impl().tree().size(2));
    EXPECT_EQ(lattice->grid(1.0).size(), probe.values().size());
    EXPECT_EQ(lattice->grid(1.0)[0], lattice->impl().tree().underlying(2, 0));
    // off the grid
    try {
        probe.initialize(lattice, 0.75);
        ADD_FAILURE() << "no error";
    } catch (const CoreError& e) {
        // rfind with position 0 tests for a prefix and leaves the rest of the message free.
        EXPECT_EQ(e.message().rfind("using inadequate time grid", 0), 0u) << e.message();
    }
}

TEST(TreeLattice1D, RollingToACloseTimeChangesNothing) {
    const auto lattice = hull_white_lattice(TimeGrid(2.0, 4));
    struct Case {
        const char* name;
        Real to;
    };
    const Case cases[] = {{"same", 1.5}, {"one ulp below", std::nextafter(1.5, 0.0)}, {"1e-16 relative", 1.5 * (1.0 - 1e-16)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe(2.0);
        probe.initialize(lattice, 1.5);
        const std::vector<Real> before = probe.values();
        probe.partial_rollback(c.to);
        // The asset keeps its own 1.5 rather than taking the nearly equal target, so its time
        // stays exactly on the grid.
        EXPECT_EQ(probe.time(), 1.5);
        EXPECT_EQ(probe.values(), before);
        EXPECT_TRUE(probe.pre_times.empty());
    }
}

TEST(TreeLattice1D, RefusesToRollForward) {
    const auto lattice = hull_white_lattice(TimeGrid(2.0, 4));
    Probe probe;
    probe.initialize(lattice, 1.0);
    EXPECT_CORE_ERROR(probe.rollback(2.0), "cannot roll the asset back to 2 (it is already at t = 1)");
    EXPECT_CORE_ERROR(probe.partial_rollback(1.5), "cannot roll the asset back to 1.5 (it is already at t = 1)");
    EXPECT_EQ(probe.time(), 1.0);
}

TEST(TreeLattice1D, AdjustsAtEveryLevelAndAtTheTargetOnlyOnFullRollback) {
    const auto lattice = hull_white_lattice(TimeGrid(2.0, 4));
    Probe partial;
    partial.initialize(lattice, 2.0);
    partial.partial_rollback(0.5);
    EXPECT_EQ(partial.time(), 0.5);
    // The target 0.5 is missing: the asset has been moved there, but a partial rollback leaves the
    // adjustment at that time to its caller.
    EXPECT_EQ(partial.pre_times, (std::vector<Real>{1.5, 1.0}));
    EXPECT_EQ(partial.post_times, (std::vector<Real>{1.5, 1.0}));

    Probe full;
    full.initialize(lattice, 2.0);
    full.rollback(0.5);
    EXPECT_EQ(full.pre_times, (std::vector<Real>{1.5, 1.0, 0.5}));
    EXPECT_EQ(full.post_times, (std::vector<Real>{1.5, 1.0, 0.5}));
}

TEST(TreeLattice1D, AdjustmentErrorStopsTheRollback) {
    const auto lattice = hull_white_lattice(TimeGrid(2.0, 4));
    Probe probe;
    probe.initialize(lattice, 2.0);
    probe.fail_next_pre = true;
    EXPECT_THROW(probe.rollback(0.0), CoreError);
    // The step to 1.5 was finished before the pre-adjustment threw, hence the time has moved and
    // no post-adjustment has run.
    EXPECT_EQ(probe.time(), 1.5);
    EXPECT_TRUE(probe.post_times.empty());
    // the asset stays where the error stopped it and rolls on from there
    probe.rollback(0.0);
    EXPECT_EQ(probe.time(), 0.0);
    // 1.5 is absent, as resuming goes straight to the next level and does not retry the adjustment
    // that failed.
    EXPECT_EQ(probe.pre_times, (std::vector<Real>{1.0, 0.5, 0.0}));
}

TEST(TreeLattice1D, FitAndRollbackPollEveryLevelAndAnInterruptedRollbackGoesOnFromItsLevel) {
    const TimeGrid grid(2.0, 40);
    {
        const InterruptAt counting(-1);
        (void)hull_white_lattice(grid);
        // the tree's levels, then the fit's state prices of levels 1 .. 39
        EXPECT_EQ(g_polls, 40 + 39);
    }
    const auto lattice = hull_white_lattice(grid);
    DiscretizedDiscountBond whole;
    whole.initialize(lattice, 2.0);
    whole.rollback(0.0);

    DiscretizedDiscountBond bond;
    bond.initialize(lattice, 2.0);
    {
        const InterruptAt tenth(10);
        EXPECT_THROW(bond.rollback(0.0), Interrupted);
    }
    // stopped between levels: nine rolled, the values those of its level
    const std::size_t level = grid.index(bond.time());
    // The tenth poll comes before the tenth step, so the level is 40 - 9 = 31, which is t = 1.55.
    EXPECT_EQ(level, 31u);
    EXPECT_EQ(bond.values().size(), lattice->impl().tree().size(level));
    bond.rollback(0.0);
    EXPECT_EQ(bond.values(), whole.values());
    EXPECT_EQ(bond.present_value(), whole.present_value());
}

TEST(TreeLattice1D, RollbackDiscountsTheExpectedNextValues) {
    const TimeGrid grid(2.0, 4);
    const auto lattice = hull_white_lattice(grid);
    DiscretizedDiscountBond bond;
    bond.initialize(lattice, 2.0);
    bond.rollback(1.5);
    const auto& tree = lattice->impl().tree();
    ASSERT_EQ(bond.values().size(), tree.size(3));
    for (std::size_t j = 0; j < tree.size(3); ++j) {
        // The bond is worth 1 at each node of the last level, so the expected next value is just
        // the sum of the three probabilities.
        const Real expected = lattice->impl().discount(3, j) *
                              (tree.probability(3, j, 0) + tree.probability(3, j, 1) + tree.probability(3, j, 2));
        EXPECT_NEAR(bond.values()[j], expected, 1e-16);
    }
    // worth the same at time 0 whether valued at 1.5 or rolled all the way back
    const Real at_level = bond.present_value();
    bond.rollback(0.0);
    EXPECT_NEAR(bond.present_value(), at_level, 1e-15);
    EXPECT_NEAR(at_level, std::exp(-0.05 * 2.0), 1e-14);
}

}  // namespace orvane::tree_lattice_1d_test
