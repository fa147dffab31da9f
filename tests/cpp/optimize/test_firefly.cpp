/*
 * Tests the firefly minimizer from single moves up to whole runs. The moved function is called
 * with chosen scales and attractors so that its arithmetic can be done by hand, and converged is
 * called on a two-member swarm. Complete runs are judged by evaluation counts, which show who
 * moved. The last test replays three generations with its own generator and expects the same
 * points in the same order, so the order of draws and moves is part of what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "optimize/firefly.hpp"
#include "tests/cpp/optimize/global_test_support.hpp"

namespace orvane::opt::firefly_test {

// Four members keep the move counts small. A tiny positive xatol in effect keeps a run with
// positive alpha from converging, because the random scale would have to shrink below it.
inline FireflyOptions small_swarm(double alpha, double xatol) {
    FireflyOptions options{.alpha = alpha};
    options.global.population_size = 4;
    options.global.xatol = xatol;
    return options;
}

TEST(OptFirefly, RunFrame) {
    global_test::check_run_frame([](auto& objective, const Problem& problem, std::uint64_t seed, const Common& common) {
        FireflyOptions options;
        options.global.seed = seed;
        return firefly::minimize(objective, problem, options, common);
    });
}

TEST(OptFirefly, RandomStepIsFoldedBackIntoTheBox) {
    const Bounds bounds{{0.0, 5.0}, {1.0, 5.0}};
    const BoxSpace box(bounds);
    // seed 0's first draw is 0.8833108082136426, so this scale makes a unit step of 0.3
    const double a = 0.3 / (0.8833108082136426 - 0.5);
    std::vector<double> y(2);
    SplitMix64 stream(0);
    // The empty span means no attractor, so the move is the random step alone. 0.9 + 0.3 = 1.2
    // passes the upper bound by 0.2 and is reflected to 0.8. The second coordinate is fixed and
    // takes no draw.
    firefly::moved(std::vector<double>{0.9, 5.0}, {}, box, FireflyOptions{}, stream, a, y);
    EXPECT_NEAR(y[0], 0.8, 1e-15);
    EXPECT_EQ(y[1], 5.0);
    EXPECT_EQ(stream.state(), SplitMix64(0).state() + 0x9E3779B97F4A7C15ULL);  // one draw

    SplitMix64 down(0);
    // A negative scale reverses the same draw: 0.1 - 0.3 = -0.2 is reflected at 0 to 0.2.
    firefly::moved(std::vector<double>{0.1, 5.0}, {}, box, FireflyOptions{}, down, -a, y);
    EXPECT_NEAR(y[0], 0.2, 1e-15);
}

TEST(OptFirefly, FullAttractionLandsOnTheAttractorPlusTheStep) {
    const Bounds bounds{{0.0, -2.0}, {4.0, 2.0}};
    const BoxSpace box(bounds);
    // With gamma 0 the attraction does not fade with distance, and beta0 = 1 covers the whole way
    // to the attractor.
    const FireflyOptions options{.beta0 = 1.0, .gamma = 0.0};
    const std::vector<double> x{0.5, 1.5};
    const std::vector<double> p{2.0, -0.5};
    std::vector<double> y(2);
    SplitMix64 stream(9);
    SplitMix64 ref(9);
    firefly::moved(x, p, box, options, stream, 0.01, y);
    // The step is a fraction of the box width, drawn in coordinate order. Here it is at most 0.005
    // * 4 = 0.02, too small to reach a bound from the attractor.
    const double s0 = 0.01 * (ref.uniform() - 0.5);
    const double s1 = 0.01 * (ref.uniform() - 0.5);
    EXPECT_EQ(y, (std::vector<double>{2.0 + s0 * 4.0, -0.5 + s1 * 4.0}));
    // no random step: exactly the attractor
    SplitMix64 again(9);
    firefly::moved(x, p, box, options, again, 0.0, y);
    EXPECT_EQ(y, p);

    // attraction weakens with the normalized squared distance
    const FireflyOptions absorbing{.beta0 = 0.5, .gamma = 2.0};
    SplitMix64 third(9);
    firefly::moved(x, p, box, absorbing, third, 0.0, y);
    // Differences are divided by the width 4 before squaring: 0.140625 + 0.25 = 0.390625. That
    // gives beta = 0.5 * exp(-0.78125), about 0.229, and moves y[0] from 0.5 to about 0.843.
    const double r2 = (1.5 / 4.0) * (1.5 / 4.0) + (2.0 / 4.0) * (2.0 / 4.0);
    const double beta = 0.5 * std::exp(-2.0 * r2);
    EXPECT_DOUBLE_EQ(y[0], 0.5 + beta * 1.5);
    EXPECT_DOUBLE_EQ(y[1], 1.5 + beta * -2.0);
}

TEST(OptFirefly, WhoMovesInAGeneration) {
    const Problem problem{{0.5, 0.5}, Bounds{{0.0, 0.0}, {1.0, 1.0}}};
    {
        SCOPED_TRACE("distinct values: P(P-1)/2 attracted moves plus the brightest's random move");
        global_test::Recording objective;
        const Minimize r = firefly::minimize(objective, problem, small_swarm(0.25, 1e-300), global_test::budgets(1));
        // Four initial values, then 0 + 1 + 2 + 3 = 6 attracted moves, since each member follows
        // those better than itself, and one random move for the best.
        EXPECT_EQ(r.nfev, 4u + 6u + 1u);
    }
    {
        SCOPED_TRACE("equal values do not attract: one random move each");
        global_test::Recording objective;
        objective.f = [](std::span<const double>) { return 1.0; };
        const Minimize r = firefly::minimize(objective, problem, small_swarm(0.25, 1e-300), global_test::budgets(3));
        EXPECT_EQ(r.nfev, 4u + 3u * 4u);
    }
    {
        SCOPED_TRACE("alpha 0: a firefly nobody outshines stays put, unevaluated");
        global_test::Recording objective;
        objective.f = [](std::span<const double>) { return 1.0; };
        // The zero scale meets xatol from the start, but the scattered points do not, so the run
        // uses up its iterations.
        const Minimize r = firefly::minimize(objective, problem, small_swarm(0.0, 1e-300), global_test::budgets(3));
        EXPECT_EQ(r.termination, Termination::MaxIterations);
        EXPECT_EQ(r.nfev, 4u);
    }
}

TEST(OptFirefly, ConvergenceNeedsTheScaleWithinXatol) {
    const Bounds bounds{{0.0}, {1.0}};
    const BoxSpace box(bounds);
    firefly::Swarm swarm(2, 1);
    swarm.points = {0.5, 0.5};
    swarm.values = {1.0, 1.0};
    // Points and values agree perfectly, yet a scale of 1e-3 above the limit 1e-4 is enough to
    // refuse convergence.
    EXPECT_FALSE(firefly::converged(1e-3, 1e-4, 1.0, swarm, box));
    // A scale equal to xatol passes, as does a zero value spread against a zero fatol.
    EXPECT_TRUE(firefly::converged(1e-4, 1e-4, 0.0, swarm, box));
    swarm.values = {1.0, 1.5};
    // Only the values fail here: their spread is 0.5 against 0.4.
    EXPECT_FALSE(firefly::converged(0.0, 1e-4, 0.4, swarm, box));
    swarm.values = {1.0, 1.0};
    swarm.points = {0.5, 0.6};
    // Only the points fail here: they lie 0.1 of the width apart against a limit of 0.09.
    EXPECT_FALSE(firefly::converged(0.0, 0.09, 1.0, swarm, box));
    EXPECT_TRUE(firefly::converged(0.0, 0.1 + 1e-12, 1.0, swarm, box));
}

TEST(OptFirefly, GenerationsReplayTheirDrawsAgainstTheFrozenPopulation) {
    // Whom a firefly follows and where those stand are fixed at the start of
    // the generation; its own moves chain, each starting where the last one
    // ended; every move takes one draw per free coordinate; the scale decays
    // after every generation.
    const Problem problem{{0.9, -0.9}, Bounds{{-1.0, -1.0}, {1.0, 1.0}}};
    FireflyOptions options{.alpha = 0.3, .beta0 = 0.7, .gamma = 1.5, .alpha_decay = 0.8};
    options.global.seed = 5;
    options.global.population_size = 4;
    options.global.xatol = 1e-300;
    global_test::Recording objective;
    const Minimize r = firefly::minimize(objective, problem, options, global_test::budgets(3));

    const BoxSpace box(*problem.bounds);
    SplitMix64 ref(5);
    firefly::Swarm current(4, 2);
    std::vector<std::vector<double>> expected;
    auto evaluate = [&](std::span<const double> x) {
        expected.emplace_back(x.begin(), x.end());
        return global_test::shifted_sphere(x);
    };
    for (std::size_t k = 0; k < 4; ++k) {
        if (k == 0)
            std::copy(problem.x0.begin(), problem.x0.end(), current.point(0).begin());
        else
            box.sample(ref, current.point(k));
        current.values[k] = evaluate(current.point(k));
    }
    double a = 0.3;
    std::vector<double> y(2);
    for (int generation = 0; generation < 3; ++generation) {
        firefly::Swarm next = current;
        for (std::size_t i = 0; i < 4; ++i) {
            // A view into next, not a copy: whatever keep writes becomes the start of this
            // member's following move.
            const auto xi = next.point(i);
            auto keep = [&] {
                // A move that changes nothing costs no evaluation.
                if (std::equal(y.begin(), y.end(), xi.begin())) return;
                // The new value is taken even when it is worse than the old one; there is no
                // comparison as in a greedy update.
                next.values[i] = evaluate(y);
                std::copy(y.begin(), y.end(), xi.begin());
            };
            bool outshone = false;
            // Attractors are visited in index order, not by brightness, which fixes the order of
            // the draws.
            for (std::size_t j = 0; j < 4; ++j) {
                // Both values come from the frozen swarm, so moves already made in this generation
                // do not alter who is followed. The strict comparison leaves out ties and the
                // member itself.
                if (!(current.values[j] < current.values[i])) continue;
                outshone = true;
                firefly::moved(xi, current.point(j), box, options, ref, a, y);
                keep();
            }
            if (!outshone) {
                firefly::moved(xi, {}, box, options, ref, a, y);
                keep();
            }
        }
        current = next;
        // The three generations use the scales 0.3, 0.24 and 0.192; the decay comes after a
        // generation, so the first one runs at the full alpha.
        a *= 0.8;
    }
    EXPECT_EQ(r.termination, Termination::MaxIterations);
    EXPECT_EQ(r.nit, 3u);
    EXPECT_EQ(objective.points, expected);
}

}  // namespace orvane::opt::firefly_test
