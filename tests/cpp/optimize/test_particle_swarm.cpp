/*
 * Tests the particle swarm minimizer at two levels. The single-step tests set up a swarm by hand,
 * call moved or converged, and compare with arithmetic done in the test. The whole-run tests call
 * minimize with a recording objective and compare the evaluated points with a known pattern or a
 * full replay. Replays depend on a second SplitMix64 with the same seed, so the number and order
 * of random draws are part of what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "optimize/particle_swarm.hpp"
#include "tests/cpp/optimize/global_test_support.hpp"

namespace orvane::opt::particle_swarm_test {

using particle_swarm::Swarm;

// One particle in the box [0, 10] x {3} x [-1, 1].
struct OneParticle {
    // The box is built from bounds, and members are initialized in declaration order, so bounds
    // has to stay above box. The middle coordinate has equal bounds and is therefore fixed.
    Bounds bounds{{0.0, 3.0, -1.0}, {10.0, 3.0, 1.0}};
    BoxSpace box{bounds};
    // One particle, three coordinates, two of them free.
    Swarm swarm{1, 3, 2};

    // Positions and bests have three entries, one per coordinate, but velocity has two, because
    // only free coordinates have one: entry 0 belongs to coordinate 0 and entry 1 to coordinate 2.
    OneParticle(std::vector<double> position, std::vector<double> velocity, std::vector<double> best) {
        swarm.positions = std::move(position);
        swarm.velocities = std::move(velocity);
        swarm.best_positions = std::move(best);
    }
};

TEST(OptParticleSwarm, RunFrame) {
    global_test::check_run_frame([](auto& objective, const Problem& problem, std::uint64_t seed, const Common& common) {
        ParticleSwarmOptions options;
        options.global.seed = seed;
        return particle_swarm::minimize(objective, problem, options, common);
    });
}

TEST(OptParticleSwarm, MoveFollowsTheVelocityRule) {
    OneParticle p({4.0, 3.0, 0.5}, {0.05, -0.1}, {6.0, 3.0, -0.5});
    const std::vector<double> global_best{1.0, 3.0, 0.0};
    const ParticleSwarmOptions options{.inertia = 0.5, .cognitive = 1.0, .social = 2.0, .velocity_clamp = 0.3};
    SplitMix64 stream(4);
    SplitMix64 ref(4);
    particle_swarm::moved(p.swarm, 0, global_best, p.box, options, stream);
    // cognitive draw, then social draw, per free coordinate
    const double a1 = ref.uniform(), a2 = ref.uniform(), b1 = ref.uniform(), b2 = ref.uniform();
    // Velocities are measured in box widths, so each pull is divided by the width, here 10. The
    // sum is 0.025 + 0.2 * a1 - 0.6 * a2, which can fall below -0.3, so the clamp matters.
    const double v0 = clamp_into(0.5 * 0.05 + 1.0 * a1 * (6.0 - 4.0) / 10.0 + 2.0 * a2 * (1.0 - 4.0) / 10.0, -0.3, 0.3);
    // The width here is 2, giving -0.05 - 0.5 * b1 - 0.5 * b2 before the clamp.
    const double v2 = clamp_into(0.5 * -0.1 + 1.0 * b1 * (-0.5 - 0.5) / 2.0 + 2.0 * b2 * (0.0 - 0.5) / 2.0, -0.3, 0.3);
    EXPECT_EQ(p.swarm.velocities, (std::vector<double>{v0, v2}));
    // 0.4 and 0.75 are the old positions 4.0 and 0.5 scaled to [0, 1]. With v0 within 0.3 of zero
    // and v2 between -0.3 and -0.05, neither move reaches a wall, so both velocities are kept.
    EXPECT_EQ(p.swarm.positions, (std::vector<double>{p.box.coordinate(0, 0.4 + v0), 3.0, p.box.coordinate(2, 0.75 + v2)}));
    // Equal states show that exactly four draws were taken, none of them for the fixed coordinate.
    EXPECT_EQ(stream.state(), ref.state());
}

// Each move adds the clamped velocity to the scaled position q. A particle that reaches or passes
// a wall is placed on it and its velocity in that coordinate becomes zero. Landing exactly on the
// wall also counts: from q = 0 with velocity 1 the particle ends at 10 with velocity 0.
TEST(OptParticleSwarm, WallsStopTheParticle) {
    struct Case {
        double position, velocity, clamp;
        double new_position, new_velocity;
    } cases[] = {
        {0.0, -0.2, 0.2, 0.0, 0.0},    // at the lower wall, moving down: stays, stopped
        {3.0, -0.2, 0.2, 1.0, -0.2},   // q = 0.1: free flight
        {0.5, -0.2, 0.2, 0.0, 0.0},    // q = 0.05 - 0.2 < 0: lands on the wall
        {9.5, 1.0, 1.0, 10.0, 0.0},    // clamp 1: reaches the upper wall
        {0.0, 1.0, 1.0, 10.0, 0.0},    // clamp 1: crosses the whole box in one move
        {3.0, 5.0, 0.2, 5.0, 0.2},     // velocity clamped to 0.2
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        OneParticle p({c.position, 3.0, 0.0}, {c.velocity, 0.0}, {c.position, 3.0, 0.0});
        // inertia 1 alone: the velocity carries over unchanged before the clamp
        const ParticleSwarmOptions options{.inertia = 1.0, .cognitive = 0.0, .social = 0.0, .velocity_clamp = c.clamp};
        // The seed has no effect on the result, since the draws are multiplied by zero
        // coefficients.
        SplitMix64 stream(0);
        particle_swarm::moved(p.swarm, 0, std::vector<double>{c.position, 3.0, 0.0}, p.box, options, stream);
        EXPECT_DOUBLE_EQ(p.swarm.positions[0], c.new_position) << c.position << " " << c.velocity;
        EXPECT_DOUBLE_EQ(p.swarm.velocities[0], c.new_velocity) << c.position << " " << c.velocity;
        EXPECT_EQ(p.swarm.positions[2], 0.0);
    }
}

TEST(OptParticleSwarm, ZeroCoefficientsFreezeTheSwarm) {
    const Problem problem{{0.5, 0.5}, Bounds{{0.0, 0.0}, {1.0, 1.0}}};
    ParticleSwarmOptions options{.inertia = 0.0, .cognitive = 0.0, .social = 0.0};
    options.global.population_size = 4;
    // Four spread-out particles that cannot move never meet so small a tolerance, so the iteration
    // budget ends the run.
    options.global.xatol = 1e-300;
    global_test::Recording objective;
    const Minimize r = particle_swarm::minimize(objective, problem, options, global_test::budgets(3));
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    // 4 set-up evaluations plus 3 generations of 4 make 16. Frozen particles are still evaluated,
    // so the same four points repeat in order.
    ASSERT_EQ(objective.points.size(), 16u);
    for (std::size_t k = 4; k < 16; ++k) EXPECT_EQ(objective.points[k], objective.points[k % 4]);

    // With tolerances above the initial spreads the run ends before any move.
    options.global.xatol = 1.0;
    options.global.fatol = 10.0;
    global_test::Recording still;
    const Minimize s = particle_swarm::minimize(still, problem, options, global_test::budgets(3));
    EXPECT_EQ(s.termination, Termination::ConvergedXTol);
    EXPECT_EQ(s.nit, 0u);
    // Only the set-up evaluations were spent, so convergence is tested before the first
    // generation.
    EXPECT_EQ(s.nfev, 4u);
}

TEST(OptParticleSwarm, ConvergenceNeedsTheSwarmAtRest) {
    const Bounds bounds{{0.0}, {2.0}};
    const BoxSpace box(bounds);
    Swarm swarm(3, 1, 1);
    swarm.positions = {1.0, 1.0, 1.0};
    swarm.values = {0.5, 0.5, 0.5};
    swarm.velocities = {0.0, 1e-3, 0.0};
    // Positions and values coincide, so only the one moving particle holds convergence back: 1e-3
    // is above 1e-4.
    EXPECT_FALSE(particle_swarm::converged(swarm, box, 1e-4, 1.0));
    // The comparisons are inclusive: a speed equal to the tolerance passes, and so does a zero
    // value spread against a zero tolerance.
    EXPECT_TRUE(particle_swarm::converged(swarm, box, 1e-3, 0.0));
    // The size of the velocity counts, not its sign.
    swarm.velocities = {0.0, -1e-3, 0.0};
    EXPECT_FALSE(particle_swarm::converged(swarm, box, 1e-4, 1.0));
    swarm.velocities = {0.0, 0.0, 0.0};
    swarm.positions = {1.0, 1.2, 1.0};  // relative spread 0.1
    EXPECT_TRUE(particle_swarm::converged(swarm, box, 0.1, 0.0));
    EXPECT_FALSE(particle_swarm::converged(swarm, box, 0.09, 0.0));
    swarm.values = {0.5, 0.6, 0.5};
    // The position spread still passes at 0.1, but the values differ by about 0.1, above 0.09.
    // Both spreads must be within tolerance.
    EXPECT_FALSE(particle_swarm::converged(swarm, box, 0.1, 0.09));
}

TEST(OptParticleSwarm, GenerationsReplayTheirDrawsAgainstTheFrozenGlobalBest) {
    // Set-up draws and evaluations alternate member by member; each
    // generation moves every particle toward the global best as it stood
    // before the generation, evaluates it even when it did not move, and
    // keeps a personal best only on a strict improvement.
    const Problem problem{{0.9, -0.9}, Bounds{{-1.0, -1.0}, {1.0, 1.0}}};
    ParticleSwarmOptions options{.inertia = 0.6, .cognitive = 1.5, .social = 1.5, .velocity_clamp = 0.3};
    options.global.seed = 3;
    options.global.population_size = 5;
    options.global.xatol = 0.0;  // never converges: the spreads never reach exactly 0
    global_test::Recording objective;
    const Minimize r = particle_swarm::minimize(objective, problem, options, global_test::budgets(6));

    const BoxSpace box(*problem.bounds);
    SplitMix64 ref(3);
    particle_swarm::Swarm swarm(5, 2, 2);
    std::vector<std::vector<double>> expected;
    std::vector<double> best;
    double f_best = 0.0;
    // Mirrors the bookkeeping of the run: records the point, then updates the global best on a
    // strict improvement, so a tie keeps the earlier point. The first point is taken
    // unconditionally because f_best holds no real value yet.
    auto evaluate = [&](std::span<const double> x) {
        const double f = global_test::shifted_sphere(x);
        expected.emplace_back(x.begin(), x.end());
        if (best.empty() || f < f_best) {
            best.assign(x.begin(), x.end());
            f_best = f;
        }
        return f;
    };
    // Particle 0 starts at x0 and takes no draws; the others are sampled. Velocities stay as Swarm
    // constructs them, so the replay matches only if minimize starts from the same ones.
    for (std::size_t k = 0; k < 5; ++k) {
        if (k == 0)
            std::copy(problem.x0.begin(), problem.x0.end(), swarm.position(0).begin());
        else
            box.sample(ref, swarm.position(k));
        swarm.values[k] = evaluate(swarm.position(k));
    }
    swarm.best_positions = swarm.positions;
    swarm.best_values = swarm.values;
    std::size_t improved_mid_generation = 0;
    for (int generation = 0; generation < 6; ++generation) {
        // This must be a copy. Passing best itself would let a later particle react to an
        // improvement made earlier in the same generation.
        const std::vector<double> frozen = best;
        for (std::size_t k = 0; k < 5; ++k) {
            // Counts the moves where the frozen and the current best differ. Without any, the
            // replay could not tell the two rules apart.
            if (best != frozen) ++improved_mid_generation;
            particle_swarm::moved(swarm, k, frozen, box, options, ref);
            const double f = evaluate(swarm.position(k));
            swarm.values[k] = f;
            if (f < swarm.best_values[k]) {
                const auto x = swarm.position(k);
                std::copy(x.begin(), x.end(), swarm.best_position(k).begin());
                swarm.best_values[k] = f;
            }
        }
    }
    // some particle moved after the global best had improved within its generation
    EXPECT_GT(improved_mid_generation, 0u);
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    // Exact equality over all 35 points, 5 from set-up and 6 * 5 from the generations, so a change
    // in draw order or arithmetic can fail here.
    EXPECT_EQ(objective.points, expected);
    EXPECT_EQ(r.x, best);
    EXPECT_EQ(r.fun, f_best);
}

}  // namespace orvane::opt::particle_swarm_test
