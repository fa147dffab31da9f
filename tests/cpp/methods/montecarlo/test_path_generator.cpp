/*
 * Tests the single-asset path generator by replaying its sequences through the process and by
 * scripted shocks with hand-worked results. The generator turns one sequence into one path, writes
 * it into a buffer that it reuses, and can mirror the last sequence for an antithetic partner.
 * Helper templates run the same checks for pseudo-random and Sobol sequences. Tabulated steps must
 * reproduce the stepwise paths exactly, so switching them on may not change a result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "tests/cpp/methods/montecarlo/montecarlo_test_helpers.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace path_generator_test {

using mc_testing::BrownianProcess;
using mc_testing::ScriptedSequenceGenerator;

// Builds a process with flat rates and a constant volatility of 0.2. The spot is static, so it
// stays in place after the function returns and later calls share it.
std::shared_ptr<GeneralizedBlackScholesProcess> black_scholes() {
    static const process_testing::Spot spot(100.0);
    return GeneralizedBlackScholesProcess::make(
        spot.handle, process_testing::flat_handle(0.02), process_testing::flat_handle(0.05),
        Handle<BlackVolTermStructure>(
            BlackConstantVol::make(process_testing::kToday, std::nullopt, 0.2, Actual365Fixed::make())));
}

TEST(PathGenerator, GridMustHaveOneTimeMoreThanTheDimension) {
    const auto process = std::make_shared<BrownianProcess>(0.0, 1.0);
    // Both ways of building a generator make this check. A sequence of 4 is too long for 3 steps
    // here and too short for 5 steps below.
    EXPECT_CORE_ERROR((void)PathGenerator<PseudoRandom::rsg_type>::from_time_grid(
                          process, TimeGrid(1.0, 3), PseudoRandom::make_sequence_generator(4, 42), false),
                      "sequence generator dimensionality (4) != timeSteps (3)");
    EXPECT_CORE_ERROR((void)PathGenerator<PseudoRandom::rsg_type>::assemble(
                          process, TimeGrid(1.0, 5), PseudoRandom::make_sequence_generator(4, 42), false),
                      "sequence generator dimensionality (4) != timeSteps (5)");
}

TEST(PathGenerator, RefusesTheBrownianBridge) {
    const auto process = std::make_shared<BrownianProcess>(0.0, 1.0);
    // Four steps match the dimension of 4, so only the bridge flag can cause the refusal.
    EXPECT_CORE_ERROR(
        (void)PathGenerator<PseudoRandom::rsg_type>::assemble(process, TimeGrid(1.0, 4),
                                                              PseudoRandom::make_sequence_generator(4, 42), true),
        "Brownian-bridge path generation is not provided: only the direct-copy variant is available");
}

// The path is x0 moved step by step by the process with the sequence, for
// both generator families.
template <class Policy>
void expect_paths_follow_the_process() {
    const auto process = black_scholes();
    const TimeGrid grid(1.5, 6);
    auto generator = PathGenerator<typename Policy::rsg_type>::from_time_grid(
        process, grid, Policy::make_sequence_generator(6, 7), false);
    // A twin source with the same dimension and seed supplies the shocks for the replay. It must
    // advance once per plain draw to stay aligned.
    auto reference = Policy::make_sequence_generator(6, 7);
    for (int draw = 0; draw < 3; ++draw) {
        SCOPED_TRACE(::testing::Message() << "draw " << draw);
        const auto& sample = generator.generate(false);
        const auto& z = reference.next_sequence().value;
        EXPECT_EQ(sample.weight, 1.0);
        // Every path restarts at the spot, and the first entry is that value before any shock.
        Real x = 100.0;
        EXPECT_EQ(sample.value[0], x);
        for (std::size_t i = 1; i < grid.size(); ++i) {
            // One factor means one shock per step: z[i - 1] moves the path from grid[i - 1] to
            // grid[i].
            x = process->evolve(grid[i - 1], x, grid.steps()[i - 1], z[i - 1]);
            EXPECT_EQ(sample.value[i], x) << "time " << i;
        }
    }
}

TEST(PathGenerator, PathsFollowTheProcessStepByStep) {
    {
        SCOPED_TRACE("pseudo-random");
        expect_paths_follow_the_process<PseudoRandom>();
    }
    {
        SCOPED_TRACE("Sobol");
        expect_paths_follow_the_process<GenericLowDiscrepancy<>>();
    }
}

TEST(PathGenerator, AntitheticDrawMirrorsTheLastSequence) {
    const auto process = std::make_shared<BrownianProcess>(5.0, 2.0);
    auto generator = PathGenerator<ScriptedSequenceGenerator>::from_time_grid(
        process, TimeGrid(1.0, 4), ScriptedSequenceGenerator({{0.5, -1.0, 0.25, 2.0}, {1.0, 1.0, 1.0, 1.0}}, {0.75, 1.0}),
        false);
    // A mirror needs an earlier sequence to negate. The draw count of zero below shows that the
    // refused call consumed nothing.
    EXPECT_CORE_ERROR((void)generator.generate(true),
                      "no path drawn yet: the antithetic partner negates the last sequence");
    EXPECT_EQ(generator.generator().draws(), 0u);

    const auto first = generator.generate(false);  // a copy: the next draw reuses the buffer
    const auto& mirror = generator.generate(true);
    EXPECT_EQ(generator.generator().draws(), 1u);
    EXPECT_EQ(first.weight, 0.75);
    // The mirror carries the weight of the sequence it negates, not the 1.0 of the next one.
    EXPECT_EQ(mirror.weight, 0.75);
    // driftless: symmetric around x0
    for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(first.value[i] + mirror.value[i], 10.0) << "time " << i;
    // The step of 0.25 scales a shock by 0.5, so the first value is 5 + 2 * 0.5 * 0.5 = 5.5 and
    // its mirror is 4.5, which add up to 10.
    EXPECT_DOUBLE_EQ(first.value[1], 5.0 + 2.0 * 0.5 * 0.5);

    // a following plain draw takes a fresh sequence
    const auto& fresh = generator.generate(false);
    EXPECT_EQ(generator.generator().draws(), 2u);
    EXPECT_EQ(fresh.weight, 1.0);
    // The second sequence is all ones, so each of the four steps adds 2 * 0.5 = 1 and the path
    // ends at 9.
    EXPECT_DOUBLE_EQ(fresh.value[4], 5.0 + 4.0 * 2.0 * 0.5);
}

// Tabulated steps give the stepwise paths bit for bit, plain and mirrored, for
// both generator families.
template <class Policy>
void expect_tabulated_paths_match_stepwise() {
    const auto process = black_scholes();
    // Equal steps through 0.3, 0.75 and 2.0 would have to be 0.05 or shorter, at least 40 of them.
    // With 9 requested the spacing can be uneven, which tests a table that must hold separate
    // entries per step.
    const TimeGrid grid = TimeGrid::with_mandatory_times(std::vector<Real>{0.3, 0.75, 2.0}, 9);
    const std::size_t steps = grid.size() - 1;
    auto stepwise = PathGenerator<typename Policy::rsg_type>::from_time_grid(
        process, grid, Policy::make_sequence_generator(steps, 5), false);
    auto tabulated = PathGenerator<typename Policy::rsg_type>::from_time_grid(
        process, grid, Policy::make_sequence_generator(steps, 5), false);
    // Tabulation is off until asked for, so the other generator stays stepwise.
    EXPECT_FALSE(tabulated.steps_tabulated());
    tabulated.tabulate_steps();
    EXPECT_TRUE(tabulated.steps_tabulated());
    for (int draw = 0; draw < 6; ++draw) {
        // Plain and mirrored draws alternate, starting with a plain one because a mirror before
        // any draw is refused.
        const bool antithetic = draw % 2 == 1;
        SCOPED_TRACE(::testing::Message() << "draw " << draw);
        // Copied out of the generator, whose buffer the next draw overwrites.
        const Path expected = stepwise.generate(antithetic).value;
        const auto& sample = tabulated.generate(antithetic);
        for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(sample.value[i], expected[i]) << "time " << i;
    }
}

TEST(PathGenerator, TabulatedStepsGiveTheStepwisePathsBitForBit) {
    {
        SCOPED_TRACE("pseudo-random");
        expect_tabulated_paths_match_stepwise<PseudoRandom>();
    }
    {
        SCOPED_TRACE("Sobol");
        expect_tabulated_paths_match_stepwise<GenericLowDiscrepancy<>>();
    }
}

TEST(PathGenerator, DrawsAllocateNothingAndReuseOneBuffer) {
    const auto process = std::make_shared<BrownianProcess>(0.0, 1.0);
    auto generator = PathGenerator<PseudoRandom::rsg_type>::from_time_grid(
        process, TimeGrid(1.0, 8), PseudoRandom::make_sequence_generator(8, 3), false);
    // Keeps the address of the path, not its values. Later draws, plain or mirrored, must return
    // the same object, so a caller who wants to keep a path has to copy it.
    const Path* buffer = &generator.generate(false).value;
    EXPECT_EQ(&generator.generate(true).value, buffer);
    EXPECT_EQ(&generator.generate(false).value, buffer);
    // The buffered path refers to the grid object the generator itself exposes.
    EXPECT_EQ(buffer->shared_time_grid().get(), &generator.time_grid());
}

}  // namespace path_generator_test
}  // namespace orvane
