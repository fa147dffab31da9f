/*
 * Checks a recombining trinomial tree built from a one-dimensional process and a time grid.
 * branching(i) holds the moves from level i to level i + 1: the range of positions j_min to j_max
 * on the next level, a middle descendant k for each node and three probabilities. The tests
 * compare these with the mean and variance the process reports, with hand-worked formulas for a
 * short step, and with the errors raised when no valid move exists. Later tests build
 * Ornstein-Uhlenbeck trees twice, directly and through a wrapper that hides the type, and require
 * the same bits from both.
 */
#include "core/methods/lattices/trinomial_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/processes/ornstein_uhlenbeck_process.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::trinomial_tree_test {

// Spacings are compared with ==, so this constant and the order of the multiplications have to
// give the same bits as in the tree.
constexpr Real SQRT_3 = 1.7320508075688772;

// Brownian motion with variance rate v, whose mean jumps by `jump` at the
// nodes above 0 of level `jump_level`.
class JumpyProcess final : public StochasticProcess1D {
public:
    // The defaults give no jump: level 1000 switches it off.
    JumpyProcess(Real v, std::size_t jump_level = 1000, Real jump = 0.0, Real jump_time = 0.0)
        : v_(v), jump_(jump), jump_time_(jump_time), jump_level_(jump_level) {}
    [[nodiscard]] const Observable& observable() const override { return observable_; }
    [[nodiscard]] Real x0() const override { return 0.0; }
    [[nodiscard]] Real drift(Real, Real) const override { return 0.0; }
    [[nodiscard]] Real diffusion(Real, Real) const override { return std::sqrt(v_); }
    [[nodiscard]] Real expectation(Real t, Real x, Real) const override {
        // The level number is just a switch here. The nodes are chosen by t == jump_time_, an
        // exact comparison, so the jump time must be a time of the grid: for TimeGrid(3.0, 3),
        // level 1 is t = 1.0.
        return jump_level_ < 1000 && t == jump_time_ && x > 0.0 ? x + jump_ : x;
    }
    [[nodiscard]] Real std_deviation(Real t, Real x, Real dt) const override { return std::sqrt(variance(t, x, dt)); }
    [[nodiscard]] Real variance(Real, Real, Real dt) const override { return v_ * dt; }

private:
    Observable observable_;
    Real v_;
    Real jump_;
    Real jump_time_;
    std::size_t jump_level_;
};

TEST(TrinomialTree, TwoTimeGridBranchesOnceIntoThreeNodes) {
    const auto process = OrnsteinUhlenbeckProcess::make(0.1, 0.01);
    const TrinomialTree tree(*process, TimeGrid(1.0, 1), false);
    EXPECT_EQ(tree.levels(), 2u);
    EXPECT_EQ(tree.size(0), 1u);
    EXPECT_EQ(tree.size(1), 3u);
    EXPECT_EQ(tree.branching(0).j_min, -1);
    EXPECT_EQ(tree.branching(0).j_max, 1);
    // The spacing is sqrt(3) standard deviations. The variance 0.01^2 * (1 - exp(-0.2)) / 0.2 is
    // about 9.06e-5, so dx is about 0.0165.
    const Real dx = std::sqrt(process->variance(0.0, 0.0, 1.0)) * SQRT_3;
    EXPECT_EQ(tree.dx(1), dx);
    EXPECT_EQ(tree.underlying(0, 0), 0.0);
    EXPECT_EQ(tree.underlying(1, 0), -dx);
    EXPECT_EQ(tree.underlying(1, 2), dx);
    // mean on the middle node: 1/6, 2/3, 1/6
    EXPECT_NEAR(tree.probability(0, 0, 0), 1.0 / 6.0, 1e-15);
    // With dx^2 = 3v and the mean on the middle node, the outer moves get v / (2 dx^2) = 1/6 each
    // and the middle one 1 - v / dx^2 = 2/3.
    EXPECT_NEAR(tree.probability(0, 0, 1), 2.0 / 3.0, 1e-15);
    EXPECT_NEAR(tree.probability(0, 0, 2), 1.0 / 6.0, 1e-15);
    for (std::size_t b = 0; b < 3; ++b) EXPECT_EQ(tree.descendant(0, 0, b), b);
}

TEST(TrinomialTree, OneTimeGridHasNoSteps) {
    const auto process = OrnsteinUhlenbeckProcess::make(0.1, 0.01);
    // Time 0 alone leaves no step from which a spacing could be derived.
    const std::vector<Real> only_zero{0.0};
    EXPECT_CORE_ERROR(TrinomialTree(*process, TimeGrid::with_mandatory_times(only_zero, 1), false),
                      "null time steps for trinomial tree");
}

TEST(TrinomialTree, MovesMatchMeanAndVarianceAndStayInsideTheNextLevel) {
    struct Case {
        const char* name;
        Real speed;
        Real sigma;
        TimeGrid grid;
    };
    // The step from 2.0 to 2.004 is about 0.1% of the longest one, 3.996, so it takes the floored
    // spacing; its moments must match like those of the other steps.
    const std::vector<Real> uneven{0.1, 0.35, 2.0, 2.004, 6.0};
    const Case cases[] = {
        {"mild reversion", 0.1, 0.01, TimeGrid(10.0, 40)},
        {"strong reversion, long steps", 5.0, 0.01, TimeGrid(10.0, 10)},
        {"uneven with a short step", 0.3, 0.02, TimeGrid::from_mandatory_times(uneven)},
        {"no reversion", 0.0, 0.01, TimeGrid(3.0, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto process = OrnsteinUhlenbeckProcess::make(c.speed, c.sigma);
        const TrinomialTree tree(*process, c.grid, false);
        for (std::size_t i = 0; i + 1 < tree.levels(); ++i) {
            const Branching& branching = tree.branching(i);
            ASSERT_EQ(tree.size(i + 1), static_cast<std::size_t>(branching.j_max - branching.j_min + 1));
            const Real dt = c.grid.steps()[i];
            for (std::size_t j = 0; j < tree.size(i); ++j) {
                Real total = 0.0;
                Real mean = 0.0;
                Real second = 0.0;
                for (std::size_t b = 0; b < 3; ++b) {
                    const std::size_t d = tree.descendant(i, j, b);
                    // Fatal, because the index is used to read the next level right below.
                    ASSERT_LT(d, tree.size(i + 1)) << "level " << i << " node " << j;
                    const Real p = tree.probability(i, j, b);
                    const Real x = tree.underlying(i + 1, d);
                    total += p;
                    mean += p * x;
                    second += p * x * x;
                }
                const Real x = tree.underlying(i, j);
                const Real m = process->expectation(c.grid[i], x, dt);
                const Real v = process->variance(c.grid[i], x, dt);
                EXPECT_NEAR(total, 1.0, 1e-14);
                EXPECT_NEAR(mean, m, 1e-14);
                // The absolute term absorbs the rounding of the subtraction, while the relative
                // one scales with the variance.
                EXPECT_NEAR(second - mean * mean, v, 1e-14 + 1e-9 * v);
            }
        }
    }
}

TEST(TrinomialTree, StrongReversionMovesOuterNodesInward) {
    // Over a step of 1, a speed of 5 leaves exp(-5), about 0.7%, of a node's distance from 0, so
    // even the outermost nodes have their means next to the centre.
    const auto process = OrnsteinUhlenbeckProcess::make(5.0, 0.01);
    const TrinomialTree tree(*process, TimeGrid(10.0, 10), false);
    const Branching& branching = tree.branching(2);
    // Level 2's positions are set by the moves out of level 1, so its lowest position is
    // branching(1).j_min, whereas branching(2) describes where its nodes go.
    const std::int32_t j_min = tree.branching(1).j_min;
    const std::size_t last = tree.size(2) - 1;
    // positions on level 2 run from j_min; the outermost nodes' middle
    // descendants sit closer to 0 than the nodes themselves
    EXPECT_GT(branching.k[0], j_min);
    EXPECT_LT(branching.k[last], j_min + static_cast<std::int32_t>(last));
    for (std::size_t b = 0; b < 3; ++b) {
        EXPECT_GE(tree.probability(2, 0, b), 0.0);
        EXPECT_GE(tree.probability(2, last, b), 0.0);
    }
    // the width stops growing
    EXPECT_EQ(tree.size(9), tree.size(5));
}

TEST(TrinomialTree, ShortStepTakesTheWidestSpacingAndFlooredMoves) {
    // steps 0.5, 0.005 and 1.495: the middle one is under 1% of the longest
    const JumpyProcess process(0.0004);
    const std::vector<Real> times{0.5, 0.505, 2.0};
    const TimeGrid grid = TimeGrid::from_mandatory_times(times);
    const TrinomialTree tree(process, grid, false);
    // sqrt(3 * 0.0004 * 1.495) is about 0.0424; the short step's own spacing would be about
    // 0.0024.
    const Real widest = std::sqrt(3.0 * (0.0004 * grid.steps()[2]));
    EXPECT_EQ(tree.dx(2), widest);
    EXPECT_GT(tree.dx(2), std::sqrt(0.0004 * grid.steps()[1]) * SQRT_3);
    EXPECT_NEAR(tree.dx(3), widest, 1e-16);

    // floored moves: e = x - k dx; p = ((v + e^2 -+ e dx) / 2dx^2, 1 - (v + e^2) / dx^2)
    const Real v = 0.0004 * grid.steps()[1];
    const Real dx = tree.dx(2);
    bool saw_negative = false;
    for (std::size_t j = 0; j < tree.size(1); ++j) {
        const Real x = tree.underlying(1, j);
        // For the node one spacing up on level 1, x / dx is about 0.578. A middle descendant at 1
        // then gives e / dx of about -0.422, and the up move, (0.001 + 0.178 - 0.422) / 2, is
        // about -0.12.
        const Real e = x - tree.branching(1).k[j] * dx;
        EXPECT_NEAR(tree.probability(1, j, 0), (v + e * e - e * dx) / (2.0 * dx * dx), 1e-15);
        EXPECT_NEAR(tree.probability(1, j, 1), 1.0 - (v + e * e) / (dx * dx), 1e-15);
        EXPECT_NEAR(tree.probability(1, j, 2), (v + e * e + e * dx) / (2.0 * dx * dx), 1e-15);
        for (std::size_t b = 0; b < 3; ++b) saw_negative = saw_negative || tree.probability(1, j, b) < 0.0;
    }
    // the floored regime is not refused for its negative moves
    EXPECT_TRUE(saw_negative);
}

TEST(TrinomialTree, RefusesMovesThatCannotMatchTheProcess) {
    struct Case {
        const char* name;
        Real v;
        Real jump;
        const char* prefix;
    };
    // The second case matters because NaN < 0 is false: a plain sign test would let such a move
    // through.
    const Case cases[] = {
        // the mean of node +1 of level 1 lies far beyond the clamped middle descendant
        {"mean out of reach", 0.0004, 1e12,
         "negative probability in trinomial tree (unfloored regime) at step 1, node 1: p1="},
        // no variance: the moves are undefined
        {"zero variance", 0.0, 0.0, "negative probability in trinomial tree (unfloored regime) at step 0, node 0: p1=NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages name a node by its signed position: the jump hits positive x, which on
        // level 1 is position +1 although its index is 2.
        const JumpyProcess process(c.v, 1, c.jump, 1.0);
        try {
            (void)TrinomialTree(process, TimeGrid(3.0, 3), false);
            ADD_FAILURE() << "no error";
        } catch (const CoreError& e) {
            EXPECT_EQ(e.message().rfind(c.prefix, 0), 0u) << e.message();
        }
    }
}

TEST(TrinomialTree, PositiveTreeKeepsDownMovesAboveZero) {
    // a process started at 0.05 and drifting down hard
    class Falling final : public StochasticProcess1D {
    public:
        [[nodiscard]] const Observable& observable() const override { return observable_; }
        [[nodiscard]] Real x0() const override { return 0.05; }
        [[nodiscard]] Real drift(Real, Real) const override { return 0.0; }
        [[nodiscard]] Real diffusion(Real, Real) const override { return 0.02; }
        [[nodiscard]] Real expectation(Real, Real x, Real) const override { return x - 0.2; }
        [[nodiscard]] Real std_deviation(Real, Real, Real dt) const override { return 0.02 * std::sqrt(dt); }
        [[nodiscard]] Real variance(Real, Real, Real dt) const override { return 0.0004 * dt; }

    private:
        Observable observable_;
    };
    const Falling process;
    // The first mean is 0.05 - 0.2 = -0.15 while the spacing is about 0.0245, so without the flag
    // level 1 would lie wholly below 0.
    const TrinomialTree tree(process, TimeGrid(2.0, 4), true);
    for (std::size_t i = 1; i < tree.levels(); ++i)
        for (std::size_t j = 0; j < tree.size(i); ++j) EXPECT_GT(tree.underlying(i, j), 0.0) << i << " " << j;
}

// An Ornstein-Uhlenbeck process seen only through the interface, so that
// the tree takes its general path (one expectation call per node).
class Opaque final : public StochasticProcess1D {
public:
    // The overrides forward to the wrapped process, so a difference between the two trees comes
    // from the path taken and not from the inputs.
    explicit Opaque(std::shared_ptr<OrnsteinUhlenbeckProcess> process) : process_(std::move(process)) {}
    [[nodiscard]] const Observable& observable() const override { return process_->observable(); }
    [[nodiscard]] Real x0() const override { return process_->x0(); }
    [[nodiscard]] Real drift(Real t, Real x) const override { return process_->drift(t, x); }
    [[nodiscard]] Real diffusion(Real t, Real x) const override { return process_->diffusion(t, x); }
    [[nodiscard]] Real expectation(Real t, Real x, Real dt) const override { return process_->expectation(t, x, dt); }
    [[nodiscard]] Real std_deviation(Real t, Real x, Real dt) const override {
        return process_->std_deviation(t, x, dt);
    }
    [[nodiscard]] Real variance(Real t, Real x, Real dt) const override { return process_->variance(t, x, dt); }

private:
    std::shared_ptr<OrnsteinUhlenbeckProcess> process_;
};

TEST(TrinomialTree, OrnsteinUhlenbeckTreeIsTheGeneralTreeToTheBit) {
    struct Case {
        const char* name;
        Real speed;
        Real sigma;
        Real x0;
        Real level;
        TimeGrid grid;
        bool is_positive;
    };
    const std::vector<Real> uneven{0.1, 0.35, 2.0, 2.004, 6.0};
    const Case cases[] = {
        {"mild reversion", 0.1, 0.01, 0.0, 0.0, TimeGrid(10.0, 300), false},
        {"uneven with a floored short step", 0.3, 0.02, 0.0, 0.0, TimeGrid::from_mandatory_times(uneven), false},
        {"no reversion", 0.0, 0.01, 0.0, 0.0, TimeGrid(3.0, 12), false},
        {"kept positive, off-zero level", 2.0, 0.03, 0.01, 0.002, TimeGrid(4.0, 40), true},
    };
    const auto bits = [](Real x) { return std::bit_cast<std::uint64_t>(x); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto process = OrnsteinUhlenbeckProcess::make(c.speed, c.sigma, c.x0, c.level);
        const TrinomialTree fast(*process, c.grid, c.is_positive);
        // The wrapper is a temporary and is gone after this statement, so the comparisons below
        // work on what the tree computed during construction.
        const TrinomialTree general(Opaque(process), c.grid, c.is_positive);
        ASSERT_EQ(fast.levels(), general.levels());
        for (std::size_t i = 0; i + 1 < fast.levels(); ++i) {
            ASSERT_EQ(bits(fast.dx(i + 1)), bits(general.dx(i + 1))) << "level " << i + 1;
            const Branching& a = fast.branching(i);
            const Branching& b = general.branching(i);
            ASSERT_EQ(a.j_min, b.j_min) << "level " << i;
            ASSERT_EQ(a.j_max, b.j_max) << "level " << i;
            ASSERT_TRUE(std::ranges::equal(a.k, b.k)) << "level " << i;
            for (std::size_t branch = 0; branch < 3; ++branch)
                for (std::size_t j = 0; j < fast.size(i); ++j)
                    ASSERT_EQ(bits(a.probabilities[branch][j]), bits(b.probabilities[branch][j]))
                        << "level " << i << " node " << j << " branch " << branch;
        }
    }
}

TEST(TrinomialTree, OrnsteinUhlenbeckTreeRefusesWhatTheGeneralTreeRefuses) {
    // no volatility: 0/0 probabilities at the root
    const auto process = OrnsteinUhlenbeckProcess::make(0.1, 0.0);
    // If neither constructor threw, both strings would stay empty and compare equal; the prefix
    // check on the first one rules that out.
    std::string messages[2];
    try {
        (void)TrinomialTree(*process, TimeGrid(1.0, 4), false);
    } catch (const CoreError& e) {
        messages[0] = e.message();
    }
    try {
        (void)TrinomialTree(Opaque(process), TimeGrid(1.0, 4), false);
    } catch (const CoreError& e) {
        messages[1] = e.message();
    }
    EXPECT_EQ(messages[0].rfind("negative probability in trinomial tree (unfloored regime) at step 0, node 0", 0), 0u)
        << messages[0];
    EXPECT_EQ(messages[0], messages[1]);
}

TEST(TrinomialTree, AnOrnsteinUhlenbeckTreeTooLargeToHoldIsRefusedBeforeItIsBuilt) {
    // mild reversion: the levels widen to about 1 / (speed dt) nodes, 10^12
    // nodes in all, which no machine holds; refused in one pass over the levels
    const auto process = OrnsteinUhlenbeckProcess::make(0.1, 0.01);
    // dt is 1e-5, so 1 / (0.1 * 1e-5) gives 10^6 nodes per level, over 10^6 levels.
    EXPECT_THROW((void)TrinomialTree(*process, TimeGrid(10.0, 1'000'000), false), std::bad_alloc);
    // strong reversion keeps every level narrow: the same steps fit
    const auto strong = OrnsteinUhlenbeckProcess::make(20000.0, 0.01);
    const TrinomialTree narrow(*strong, TimeGrid(10.0, 1'000'000), false);
    // speed * dt is 0.2, so a step keeps exp(-0.2), about 0.82, of the distance from 0. From
    // position 3 the mean is about 2.46, the nearest middle descendant 2 and the up move 3, so
    // positions stay within -3 to 3, seven nodes.
    EXPECT_LT(narrow.size(narrow.levels() - 1), 10u);
}

}  // namespace orvane::trinomial_tree_test
