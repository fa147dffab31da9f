#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "optimize/simulated_annealing.hpp"
#include "tests/cpp/optimize/global_test_support.hpp"

namespace orvane::opt::simulated_annealing_test {

TEST(OptSimulatedAnnealing, RunFrame) {
    global_test::check_run_frame([](auto& objective, const Problem& problem, std::uint64_t seed, const Common& common) {
        return simulated_annealing::minimize(objective, problem, HybridSimulatedAnnealingOptions{.seed = seed}, common);
    });
}

TEST(OptSimulatedAnnealing, MetropolisRule) {
    const double e1 = std::exp(-1.0);
    EXPECT_TRUE(simulated_annealing::metropolis_accepts(2.0, 1.0, 1.0, e1 - 1e-9));
    EXPECT_FALSE(simulated_annealing::metropolis_accepts(2.0, 1.0, 1.0, e1));
    EXPECT_TRUE(simulated_annealing::metropolis_accepts(3.0, 1.0, 4.0, 0.6));  // exp(-0.5) = 0.607
    // The difference overflows; the scaled difference is 3.
    EXPECT_TRUE(simulated_annealing::metropolis_accepts(1.5e308, -1.5e308, 1e308, 0.04));
    EXPECT_FALSE(simulated_annealing::metropolis_accepts(1.5e308, -1.5e308, 1e308, 0.05));
    // the smallest temperature rejects any worse value
    EXPECT_FALSE(simulated_annealing::metropolis_accepts(1.0 + 1e-15, 1.0, 4.9406564584124654e-324, 0.0));
}

// One coordinate in [0, 1]; value |x - 0.6|.
struct LocalSearchSetUp {
    Bounds bounds{{0.0, 9.0}, {1.0, 9.0}};
    BoxSpace box{bounds};
    global_test::Recording objective;
    global::Search search{global_test::budgets(100, 100), 2};
    std::vector<double> candidate = std::vector<double>(2);

    explicit LocalSearchSetUp(double start) {
        objective.f = [](std::span<const double> x) { return std::fabs(x[0] - 0.6); };
        double f = 0.0;
        EXPECT_FALSE(search.value(objective, std::vector<double>{start, 9.0}, f));
    }
};

TEST(OptSimulatedAnnealing, LocalStepHalvesOnlyAfterSweepsWithoutImprovement) {
    LocalSearchSetUp s(0.1);
    double step = 0.25;
    bool converged = true;
    // sweep 1: 0.1 -> 0.35 (better), then 0.1 (worse); sweep 2: 0.6 (better),
    // 0.35 (worse); sweep 3: 0.85 and 0.35, no improvement: halve
    EXPECT_FALSE(simulated_annealing::local_search(s.objective, s.search, s.box, 3, step, 1e-6, 1e-8, s.candidate,
                                                   converged));
    EXPECT_FALSE(converged);
    EXPECT_EQ(step, 0.125);
    EXPECT_EQ(s.search.best_point()[0], 0.6);
    EXPECT_EQ(s.search.best_value(), 0.0);
    EXPECT_EQ(s.objective.points.size(), 7u);
    for (const auto& p : s.objective.points) EXPECT_EQ(p[1], 9.0);

    // the same search converges on sweep 3 when the step and spread are within tolerance
    LocalSearchSetUp t(0.1);
    step = 0.25;
    EXPECT_FALSE(simulated_annealing::local_search(t.objective, t.search, t.box, 5, step, 0.25, 0.25, t.candidate,
                                                   converged));
    EXPECT_TRUE(converged);
    EXPECT_EQ(step, 0.25);
    EXPECT_EQ(t.objective.points.size(), 7u);
}

TEST(OptSimulatedAnnealing, CornerBlocksMovesTowardTheWalls) {
    const Bounds bounds{{0.0, 0.0}, {1.0, 1.0}};
    const BoxSpace box(bounds);
    global_test::Recording objective;
    objective.f = [](std::span<const double> x) { return x[0] + x[1]; };
    global::Search search(global_test::budgets(100, 100), 2);
    double f = 0.0;
    EXPECT_FALSE(search.value(objective, std::vector<double>{0.0, 0.0}, f));
    std::vector<double> candidate(2);
    double step = 0.25;
    bool converged = false;
    EXPECT_FALSE(
        simulated_annealing::local_search(objective, search, box, 3, step, 1e-6, 1e-8, candidate, converged));
    // one candidate per coordinate per sweep
    EXPECT_EQ(objective.points.size(), 1u + 3u * 2u);
    EXPECT_EQ(step, 0.25 / 8.0);
    EXPECT_EQ(objective.points[1], (std::vector<double>{0.25, 0.0}));
    EXPECT_EQ(objective.points[2], (std::vector<double>{0.0, 0.25}));

    // an evaluation stop ends the search at once
    global::Search tight(global_test::budgets(100, 2), 2);
    EXPECT_FALSE(tight.value(objective, std::vector<double>{0.0, 0.0}, f));
    step = 0.25;
    EXPECT_EQ(simulated_annealing::local_search(objective, tight, box, 3, step, 1e-6, 1e-8, candidate, converged),
              Termination::MaxEvaluations);
}

TEST(OptSimulatedAnnealing, NoLocalSearchBeforeItsInterval) {
    const Problem problem{{0.9, -0.9}, Bounds{{-1.0, -1.0}, {1.0, 1.0}}};
    global_test::Recording objective;
    const Minimize r = simulated_annealing::minimize(
        objective, problem, HybridSimulatedAnnealingOptions{.local_search_interval = 50}, global_test::budgets(49));
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    EXPECT_LE(r.nfev, 1u + 49u);  // at most one proposal per iteration
}

TEST(OptSimulatedAnnealing, AProposalThatDoesNotMoveIsNotEvaluated) {
    // A step far below the resolution of the coordinates maps every proposal
    // back onto the current point.
    const Problem problem{{0.5, 0.25}, Bounds{{0.0, 0.0}, {1.0, 1.0}}};
    global_test::Recording objective;
    const HybridSimulatedAnnealingOptions options{.step_size = 1e-300, .local_search_interval = 1000000};
    const Minimize r = simulated_annealing::minimize(objective, problem, options, global_test::budgets(20));
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    EXPECT_EQ(r.nit, 20u);
    EXPECT_EQ(r.nfev, 1u);
    EXPECT_EQ(objective.reports.size(), 20u);
}

TEST(OptSimulatedAnnealing, ReannealingRestartsFromTheBestPoint) {
    // Every iteration re-anneals, so every proposal is drawn around the best
    // point found before it, whatever the Metropolis rule accepted.
    const Problem problem{{0.9, -0.9}, Bounds{{-1.0, -1.0}, {1.0, 1.0}}};
    global_test::Recording objective;
    const HybridSimulatedAnnealingOptions options{.initial_temperature = 1e6, .step_size = 0.1,
                                                  .local_search_interval = 1000000, .reanneal_interval = 1};
    const Minimize r = simulated_annealing::minimize(objective, problem, options, global_test::budgets(200));
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    std::vector<double> best = objective.points[0];
    for (std::size_t k = 1; k < objective.points.size(); ++k) {
        const auto& y = objective.points[k];
        for (std::size_t c = 0; c < 2; ++c) EXPECT_LE(std::fabs(y[c] - best[c]), 0.1 * 2.0 + 1e-15) << k;
        if (global_test::shifted_sphere(y) < global_test::shifted_sphere(best)) best = y;
    }
    EXPECT_EQ(r.x, best);
}

TEST(OptSimulatedAnnealing, WalkReplaysItsDrawsAndCoolingSchedule) {
    // One free and one fixed coordinate, no local search: the walk is replayed
    // step by step from its own stream. The proposal takes one draw; the
    // Metropolis draw is taken only for a worse value; the temperature falls
    // by the cooling rate and is restored, with the walk restarted at the best
    // point, every 25 iterations.
    const Problem problem{{0.8, 2.0}, Bounds{{0.0, 2.0}, {1.0, 2.0}}};
    const auto f = [](std::span<const double> x) { return std::fabs(x[0] - 0.3) + 0.1 * std::sin(20.0 * x[0]); };
    const HybridSimulatedAnnealingOptions options{.seed = 11, .initial_temperature = 0.05, .cooling_rate = 0.9,
                                                  .step_size = 0.3, .local_search_interval = 1000000,
                                                  .reanneal_interval = 25};
    global_test::Recording objective;
    objective.f = f;
    const Minimize r = simulated_annealing::minimize(objective, problem, options, global_test::budgets(60));

    const BoxSpace box(*problem.bounds);
    SplitMix64 ref(11);
    std::vector<double> current = problem.x0, best = problem.x0;
    double f_cur = f(current), f_best = f_cur, T = 0.05;
    std::vector<std::vector<double>> expected{current};
    std::size_t worse_accepted = 0, worse_rejected = 0;
    for (std::size_t k = 1; k <= 60; ++k) {
        std::vector<double> y = current;
        y[0] = box.moved(0, current[0], 0.3 * (2.0 * ref.uniform() - 1.0), true);
        if (y != current) {
            const double fy = f(y);
            expected.push_back(y);
            if (fy < f_best) {
                best = y;
                f_best = fy;
            }
            bool accept = fy <= f_cur;
            if (!accept) {
                accept = ref.uniform() < std::exp(-(fy - f_cur) / T);
                ++(accept ? worse_accepted : worse_rejected);
            }
            if (accept) {
                current = y;
                f_cur = fy;
            }
        }
        if (k % 25 == 0) {
            T = 0.05;
            current = best;
            f_cur = f_best;
        } else {
            T = std::max(T * 0.9, 4.9406564584124654e-324);
        }
    }
    // the replay exercises both outcomes of the Metropolis rule
    EXPECT_GT(worse_accepted, 0u);
    EXPECT_GT(worse_rejected, 0u);
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    EXPECT_EQ(r.nit, 60u);
    EXPECT_EQ(objective.points, expected);
    EXPECT_EQ(r.nfev, expected.size());
    EXPECT_EQ(r.x, best);
    EXPECT_EQ(r.fun, f_best);
}

}  // namespace orvane::opt::simulated_annealing_test
