/*
 * Exercises the differential evolution minimizer at two levels. The lower level calls trial and
 * converged directly on hand-filled populations. The upper level runs minimize on a recording
 * objective and looks at the points it evaluated. Exact results depend on the order of random
 * draws, so several tests keep a second SplitMix64 with the same seed, repeat the expected draws
 * by hand and compare both the points and the final generator state. An added, dropped or
 * reordered draw in the minimizer therefore shows up here even when the optimum it finds is still
 * good.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "optimize/differential_evolution.hpp"
#include "tests/cpp/optimize/global_test_support.hpp"

namespace orvane::opt::differential_evolution_test {

using differential_evolution::Population;

// Steps taken by `stream` since it was created from `seed`.
inline std::size_t steps_since(std::uint64_t seed, const SplitMix64& stream) {
    // Counts by replay: a probe from the same seed advances until its state equals that of the
    // stream, so the stream itself is left untouched.
    SplitMix64 probe(seed);
    std::size_t steps = 0;
    // The cap ends the loop when the states do not meet; the result is then 1000, which fails the
    // 5-or-6 check of the caller.
    while (probe.state() != stream.state() && steps < 1000) {
        (void)probe.next();
        ++steps;
    }
    return steps;
}

// The seed argument replaces whatever seed the options carry; options come in by value, so the
// caller's copy keeps its own.
inline Minimize run_de(global_test::Recording& objective, const Problem& problem, std::uint64_t seed,
                       const Common& common, DifferentialEvolutionOptions options = {}) {
    options.global.seed = seed;
    return differential_evolution::minimize(objective, problem, options, common);
}

TEST(OptDifferentialEvolution, RunFrame) {
    // The auto& parameter makes this a generic lambda, so the shared check may pass objectives of
    // different types.
    global_test::check_run_frame([](auto& objective, const Problem& problem, std::uint64_t seed, const Common& common) {
        DifferentialEvolutionOptions options;
        options.global.seed = seed;
        return differential_evolution::minimize(objective, problem, options, common);
    });
}

// The trial follows the documented draw order: donors picked one at a time
// from the indices still unused, then jrand, then one draw per free
// coordinate and a fresh one for every donor value outside [0, 1].
TEST(OptDifferentialEvolution, TrialDrawOrder) {
    // Coordinate 1 has equal bounds and is fixed at 7, which leaves three free coordinates: 0, 2
    // and 3.
    const Bounds bounds{{0.0, 7.0, -1.0, 10.0}, {1.0, 7.0, 1.0, 20.0}};
    const BoxSpace box(bounds);
    // Five members with four physical coordinates, three of them free; unit rows therefore have
    // three entries and point rows four.
    Population population(5, 4, 3);
    const double units[5][3] = {
        {0.1, 0.2, 0.3}, {0.9, 0.0, 0.5}, {0.4, 0.8, 0.6}, {0.05, 1.0, 0.7}, {0.6, 0.35, 0.2}};
    for (std::size_t i = 0; i < 5; ++i) {
        std::vector<double> u(units[i], units[i] + 3);
        box.physical(u, population.point(i));
        // The unit row is computed back from the physical point instead of being copied from u, so
        // points and unit rows describe the same member.
        box.normalized(population.point(i), population.unit(i));
        population.values[i] = static_cast<double>(i);
    }
    std::vector<double> t(4);
    // A rate of 0 changes the jrand coordinate alone, 1 changes all free ones, and 0.5 mixes both.
    // A factor of 2 pushes many donor values out of [0, 1], for example 0.1 + 2 * (0.9 - 0.4) =
    // 1.1, so the redraw is exercised too.
    for (const double cr : {0.0, 0.5, 1.0})
        for (const double f : {0.5, 2.0})
            for (std::uint64_t seed = 0; seed < 6; ++seed)
                for (std::size_t i = 0; i < 5; ++i) {
                    const DifferentialEvolutionOptions options{.mutation = f, .recombination = cr};
                    SplitMix64 stream(seed);
                    differential_evolution::trial(population, i, box, options, stream, t);

                    SplitMix64 ref(seed);
                    std::vector<std::size_t> unused{0, 1, 2, 3, 4};
                    // The target may not be its own donor. With i = 1 the candidates are {0, 2, 3,
                    // 4}.
                    unused.erase(unused.begin() + static_cast<std::ptrdiff_t>(i));
                    std::size_t donors[3];
                    for (std::size_t d = 0; d < 3; ++d) {
                        // The draw is a position in the shrinking list, not a member index, with
                        // ranges 4, 3 and 2. Position 2 in {0, 2, 3, 4} means member 3 and leaves
                        // {0, 2, 4}, so the erase has to keep the order.
                        const auto pick = static_cast<std::ptrdiff_t>(ref.below(unused.size()));
                        donors[d] = unused[static_cast<std::size_t>(pick)];
                        unused.erase(unused.begin() + pick);
                    }
                    // jrand counts free coordinates, hence the range 3 rather than 4.
                    const std::size_t jrand = ref.below(3);
                    // Starting from the target's physical values keeps uncrossed coordinates bit
                    // for bit, with no trip through unit values.
                    std::vector<double> expected(population.point(i).begin(), population.point(i).end());
                    // Maps a free index to its physical index, skipping the fixed coordinate 1.
                    const std::size_t physical[3] = {0, 2, 3};
                    for (std::size_t k = 0; k < 3; ++k) {
                        // The draw comes before the jrand test, so it is spent even where its
                        // value cannot matter. Moving it behind the test would shift all later
                        // draws.
                        const double u = ref.uniform();
                        if (k != jrand && !(u < cr)) continue;
                        double d = units[donors[0]][k] + f * (units[donors[1]][k] - units[donors[2]][k]);
                        // An outside value is replaced by a new uniform value, not clamped. Donors
                        // 1, 2, 0 with f = 0.5 give 0.9 + 0.5 * (0.4 - 0.1) = 1.05 for k = 0,
                        // which costs one more draw.
                        if (d < 0.0 || d > 1.0) d = ref.uniform();
                        expected[physical[k]] = box.coordinate(physical[k], d);
                    }
                    EXPECT_EQ(t, expected) << "seed " << seed << " member " << i << " cr " << cr << " f " << f;
                    // Equal states show that the trial took exactly as many draws as the
                    // reference, including any that would not affect t.
                    EXPECT_EQ(stream.state(), ref.state());
                    EXPECT_EQ(t[1], 7.0);
                }
}

// Four is the smallest population that offers three donors besides the target. With one free
// coordinate jrand must select it, so a donor value is used even at recombination 0.
TEST(OptDifferentialEvolution, FourMembersOneFreeCoordinate) {
    // four index draws (three donors and jrand) and one or two uniform draws
    const Bounds bounds{{0.0}, {1.0}};
    const BoxSpace box(bounds);
    Population population(4, 1, 1);
    const double xs[4] = {0.0, 0.25, 0.5, 1.0};
    for (std::size_t i = 0; i < 4; ++i) {
        // On the box [0, 1] unit and physical values coincide, so both arrays take the same
        // number.
        population.points[i] = xs[i];
        population.normalized[i] = xs[i];
    }
    std::vector<double> t(1);
    std::size_t five = 0, six = 0;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        SplitMix64 stream(seed);
        differential_evolution::trial(population, seed % 4, box, {.recombination = 0.0}, stream, t);
        // A sixth step means the donor value left the box: 1.0 + F * (0.5 - 0.25) does so for
        // positive F, while 0.5 + F * (0.25 - 0.0) stays inside for F up to 2.
        const std::size_t steps = steps_since(seed, stream);
        EXPECT_TRUE(steps == 5 || steps == 6) << steps;
        (steps == 5 ? five : six) += 1;
        EXPECT_GE(t[0], 0.0);
        EXPECT_LE(t[0], 1.0);
    }
    // Both outcomes must occur, otherwise the range check above would prove nothing about the
    // redraw.
    EXPECT_GT(five, 0u);
    EXPECT_GT(six, 0u);
}

TEST(OptDifferentialEvolution, ConvergenceTest) {
    // Coordinate 1 has width zero, so a spread relative to the width would be 0 / 0 there; it must
    // not spoil the result.
    const Bounds bounds{{0.0, 3.0}, {10.0, 3.0}};
    const BoxSpace box(bounds);
    Population population(4, 2, 1);
    const double xs[4] = {1.0, 1.5, 2.0, 1.2};
    for (std::size_t i = 0; i < 4; ++i) {
        // Points are stored member by member: coordinate j of member i sits at 2 * i + j.
        population.points[2 * i] = xs[i];
        population.points[2 * i + 1] = 3.0;
        population.values[i] = 0.1 * static_cast<double>(i);
    }
    // The points span 2.0 - 1.0 = 1 on a width of 10, which is 0.1 and meets the limit exactly.
    // The values span 0.3, with a margin for the rounding of 0.1 * 3. The next two lines each
    // tighten one tolerance below its spread.
    EXPECT_TRUE(differential_evolution::converged(population, box, 0.1, 0.3 + 1e-12));
    EXPECT_FALSE(differential_evolution::converged(population, box, 0.1, 0.29));
    EXPECT_FALSE(differential_evolution::converged(population, box, 0.099, 1.0));
}

TEST(OptDifferentialEvolution, EqualInitialPopulationConvergesBeforeTheFirstGeneration) {
    const Problem problem{{0.5, 0.5}, Bounds{{0.0, 0.0}, {1.0, 1.0}}};
    global_test::Recording objective;
    objective.f = [](std::span<const double>) { return 1.0; };
    DifferentialEvolutionOptions options;
    options.global.initial_population = std::vector<std::vector<double>>(4, {0.25, 0.75});
    // Zero tolerances can still be met because four equal rows have a spread of exactly zero.
    options.global.xatol = 0.0;
    options.global.fatol = 0.0;
    const Minimize r = run_de(objective, problem, 0, global_test::budgets(), options);
    EXPECT_EQ(r.termination, Termination::ConvergedXTol);
    EXPECT_EQ(r.nit, 0u);
    EXPECT_EQ(r.nfev, 4u);
    EXPECT_EQ(r.x, (std::vector<double>{0.25, 0.75}));  // x0 is not inserted
}

TEST(OptDifferentialEvolution, TiesGoToTheTrial) {
    // Under a constant objective every trial ties with its target. Donor
    // combinations stay inside [0, 1] here, so if the trials never replaced
    // their targets every trial would be one of the finitely many
    // a + F(b - c) over the initial members.
    const std::vector<double> initial{0.4, 0.45, 0.55, 0.6};
    const Problem problem{{0.4}, Bounds{{0.0}, {1.0}}};
    global_test::Recording objective;
    objective.f = [](std::span<const double>) { return 1.0; };
    DifferentialEvolutionOptions options{.mutation = 0.5};
    options.global.initial_population = std::vector<std::vector<double>>{{0.4}, {0.45}, {0.55}, {0.6}};
    // All values are equal, so the zero tolerance on x is what keeps the run going until the
    // iteration budget ends it.
    options.global.xatol = 0.0;
    const Minimize r = differential_evolution::minimize(objective, problem, options, global_test::budgets(5));
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    std::vector<double> reachable;
    for (const double a : initial)
        for (const double b : initial)
            for (const double c : initial)
                if (a != b && a != c && b != c) reachable.push_back(a + 0.5 * (b - c));
    bool left_the_first_generation = false;
    // Points 0 to 3 are the initial rows and 4 to 7 the first generation, whose trials are
    // reachable by construction. Only from 8 on can a replaced member show.
    for (std::size_t k = 8; k < objective.points.size(); ++k) {
        const double x = objective.points[k][0];
        left_the_first_generation |=
            std::none_of(reachable.begin(), reachable.end(), [&](double v) { return std::fabs(v - x) < 1e-12; });
    }
    EXPECT_TRUE(left_the_first_generation);
}

TEST(OptDifferentialEvolution, ReturnsTheBestEvaluatedPoint) {
    // Rastrigin in 2-D: DE finds the global minimum at the origin.
    const Problem problem{{4.0, -3.0}, Bounds{{-5.12, -5.12}, {5.12, 5.12}}};
    global_test::Recording objective;
    objective.f = [](std::span<const double> x) {
        // 20 is 10 per coordinate, so the origin gives 20 + 2 * (0 - 10) = 0.
        double sum = 20.0;
        for (const double v : x) sum += v * v - 10.0 * std::cos(2.0 * 3.141592653589793 * v);
        return sum;
    };
    const Minimize r = run_de(objective, problem, 7, global_test::budgets());
    EXPECT_EQ(r.termination, Termination::ConvergedXTol);
    EXPECT_LT(r.fun, 1e-8);
    // Calls the stored function directly; it does not record, so the list being walked does not
    // grow.
    for (const auto& p : objective.points) EXPECT_GE(objective.f(p), r.fun);
}

TEST(OptDifferentialEvolution, GenerationsReplayWithAFreshCopyOfThePopulation) {
    // Replayed with a new copy of the population for every generation: the
    // trials of a generation come from the population as it stood at its
    // start, survivors (ties included) go into the copy, and the run's own
    // reuse of two buffers must give the same evaluations draw for draw.
    const Problem problem{{0.9, 2.0, -0.9}, Bounds{{-1.0, 2.0, -1.0}, {1.0, 2.0, 1.0}}};
    DifferentialEvolutionOptions options{.mutation = 0.7, .recombination = 0.6};
    options.global.seed = 21;
    options.global.population_size = 6;
    // Keeps the run from converging early, so that its five generations line up with the loop
    // below.
    options.global.xatol = 0.0;
    global_test::Recording objective;
    const Minimize r = differential_evolution::minimize(objective, problem, options, global_test::budgets(5));

    const BoxSpace box(*problem.bounds);
    SplitMix64 ref(21);
    Population current(6, 3, 2);
    std::vector<std::vector<double>> expected;
    auto evaluate = [&](std::span<const double> x) {
        expected.emplace_back(x.begin(), x.end());
        return global_test::shifted_sphere(x);
    };
    for (std::size_t k = 0; k < 6; ++k) {
        // Member 0 is x0 and takes no draws; the other five are sampled in index order.
        if (k == 0)
            std::copy(problem.x0.begin(), problem.x0.end(), current.point(0).begin());
        else
            box.sample(ref, current.point(k));
        current.values[k] = evaluate(current.point(k));
        box.normalized(current.point(k), current.unit(k));
    }
    std::vector<double> t(3);
    std::size_t replaced = 0, kept = 0;
    for (int generation = 0; generation < 5; ++generation) {
        // Starting from a copy carries the kept members over. Trials read current, so a
        // replacement made for member 0 is not yet visible to member 1.
        Population next = current;
        for (std::size_t i = 0; i < 6; ++i) {
            differential_evolution::trial(current, i, box, options, ref, t);
            const double f = evaluate(t);
            // The comparison includes equality, so a tie replaces the target.
            if (f <= current.values[i]) {
                std::copy(t.begin(), t.end(), next.point(i).begin());
                box.normalized(t, next.unit(i));
                next.values[i] = f;
                ++replaced;
            } else {
                ++kept;
            }
        }
        current = next;
    }
    // Both branches must have run, or the matching points would not cover replacement and survival
    // alike.
    EXPECT_GT(replaced, 0u);
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    // Compares 6 initial points and 5 * 6 trials, in evaluation order and without tolerance.
    EXPECT_EQ(objective.points, expected);
}

}  // namespace orvane::opt::differential_evolution_test
