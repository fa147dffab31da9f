/*
 * Tests the multi-path generator in two ways: scripted sequences give paths that can be worked out
 * by hand, and seeded pseudo-random sequences are replayed against a second source. A sequence is
 * consumed step by step, with the shocks of the factors side by side inside each step. A plain
 * draw takes a new sequence, while an antithetic draw negates the last one, so the order of calls
 * decides what a path contains.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/multi_path_generator.hpp"
#include "core/processes/heston_process.hpp"
#include "tests/cpp/methods/montecarlo/montecarlo_test_helpers.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace multi_path_generator_test {

using mc_testing::IndependentBrownians;
using mc_testing::ScriptedSequenceGenerator;

TEST(MultiPathGenerator, DimensionMustBeFactorsTimesSteps) {
    const auto process = std::make_shared<IndependentBrownians>(2);
    // Two factors over ten steps need 20 numbers per sequence, so 19 is refused and the 20 used
    // below is accepted.
    EXPECT_CORE_ERROR((void)MultiPathGenerator<PseudoRandom::rsg_type>(
                          process, TimeGrid(1.0, 10), PseudoRandom::make_sequence_generator(19, 1), false),
                      "dimension (19) is not equal to (2 * 10) the number of factors times the number of time steps");
    const MultiPathGenerator<PseudoRandom::rsg_type> ok(process, TimeGrid(1.0, 10),
                                                        PseudoRandom::make_sequence_generator(20, 1), false);
    EXPECT_EQ(ok.dimension(), 20u);
}

TEST(MultiPathGenerator, RefusesBrownianBridgeAndSingleTimeGrids) {
    const auto process = std::make_shared<IndependentBrownians>(2);
    // The dimension of 4 matches two factors times two steps, which leaves the bridge flag as the
    // only reason for the refusal.
    EXPECT_CORE_ERROR(
        (void)MultiPathGenerator<PseudoRandom::rsg_type>(process, TimeGrid(1.0, 2),
                                                         PseudoRandom::make_sequence_generator(4, 1), true),
        "Brownian-bridge multi-path generation is not provided: only the direct-copy variant is available");
    // With zero as the only mandatory time there is no interval to step over, and the refusal has
    // to name the missing times.
    const std::vector<Real> zero{0.0};
    EXPECT_CORE_ERROR((void)MultiPathGenerator<ScriptedSequenceGenerator>(
                          process, TimeGrid::with_mandatory_times(zero, 1), ScriptedSequenceGenerator({0.0}), false),
                      "no times given");
}

TEST(MultiPathGenerator, ReadsTheSequenceTimeMajor) {
    const auto process = std::make_shared<IndependentBrownians>(2);
    // dt = 0.25: each step adds half the shock
    MultiPathGenerator<ScriptedSequenceGenerator> generator(
        process, TimeGrid(1.0, 4), ScriptedSequenceGenerator({{1, 10, 2, 20, 3, 30, 4, 40}}, {0.5}), false);
    const auto& sample = generator.generate(false);
    EXPECT_EQ(sample.weight, 0.5);
    // Step i takes the pair (i, 10i), and the assets start at 1 and 2. Asset 0 goes 1, 1 + 0.5 * 1
    // = 1.5, 1.5 + 0.5 * 2 = 2.5 and so on, while asset 1 goes 2, 2 + 0.5 * 10 = 7, 17. Reading
    // the sequence asset by asset would give asset 0 the shocks 1, 10, 2, 20 and fail here.
    const std::vector<std::vector<Real>> expected{{1.0, 1.5, 2.5, 4.0, 6.0}, {2.0, 7.0, 17.0, 32.0, 52.0}};
    for (std::size_t j = 0; j < 2; ++j)
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(sample.value[j][i], expected[j][i]) << j << ", " << i;

    const auto& mirror = generator.generate(true);
    EXPECT_EQ(mirror.weight, 0.5);
    // Without drift the mirrored path is the plain one reflected around its start: asset 1 ends at
    // 2 * 2 - 52 = -48.
    for (std::size_t j = 0; j < 2; ++j)
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(mirror.value[j][i], 2.0 * expected[j][0] - expected[j][i]) << j << ", " << i;
    // The mirror reuses the stored sequence, so the count stays at one.
    EXPECT_EQ(generator.generator().draws(), 1u);
}

TEST(MultiPathGenerator, AntitheticBeforeAnyDrawUsesTheZeroSequence) {
    const auto process = std::make_shared<IndependentBrownians>(3);
    MultiPathGenerator<ScriptedSequenceGenerator> generator(process, TimeGrid(1.0, 2),
                                                            ScriptedSequenceGenerator({1, 1, 1, 1, 1, 1}), false);
    // No sequence has been drawn yet, so the shocks are zero and the driftless assets stay at 1, 2
    // and 3. The scripted ones would move the paths if they were read.
    const auto& sample = generator.generate(true);
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(sample.value[j][i], static_cast<Real>(j + 1));
    EXPECT_EQ(generator.generator().draws(), 0u);
}

TEST(MultiPathGenerator, HestonPathsFollowTheProcess) {
    const process_testing::Spot spot(100.0);
    const auto process = HestonProcess::make(process_testing::flat_handle(0.05), process_testing::flat_handle(0.01),
                                             spot.handle, 0.04, 1.5, 0.05, 0.4, -0.6);
    const TimeGrid grid(1.0, 5);
    MultiPathGenerator<PseudoRandom::rsg_type> generator(process, grid, PseudoRandom::make_sequence_generator(10, 9),
                                                         false);
    // The same dimension and seed as in the generator under test, so both yield the same numbers
    // as long as one sequence is taken per draw.
    auto reference = PseudoRandom::make_sequence_generator(10, 9);
    for (int draw = 0; draw < 2; ++draw) {
        SCOPED_TRACE(::testing::Message() << "draw " << draw);
        const auto& sample = generator.generate(false);
        const auto& z = reference.next_sequence().value;
        // The state is rebuilt from the start values for each draw, since paths do not continue
        // from one another.
        Array x{100.0, 0.04};
        for (std::size_t i = 1; i < grid.size(); ++i) {
            // Step i uses the shocks at 2(i - 1) and 2(i - 1) + 1, so step 3 reads z[4] and z[5].
            // The comparison is exact, which requires the same evolve arguments in the same order.
            x = process->evolve(grid[i - 1], x, grid.steps()[i - 1], Array{z[2 * (i - 1)], z[2 * (i - 1) + 1]});
            EXPECT_EQ(sample.value[0][i], x[0]) << "time " << i;
            EXPECT_EQ(sample.value[1][i], x[1]) << "time " << i;
        }
    }
}

TEST(MultiPathGenerator, TabulatedStepsGiveTheStepwiseHestonPathsBitForBit) {
    const process_testing::Spot spot(100.0);
    const auto process = HestonProcess::make(process_testing::flat_handle(0.05), process_testing::flat_handle(0.01),
                                             spot.handle, 0.04, 0.8, 0.05, 0.9, -0.6);
    const TimeGrid grid = TimeGrid::with_mandatory_times(std::vector<Real>{0.2, 0.5, 1.5}, 7);
    // Equal steps through 0.2, 0.5 and 1.5 would have to be 0.1 or shorter, at least 15 of them.
    // With 7 requested the spacing can be uneven, so the step count is read from the grid.
    const std::size_t dimension = 2 * (grid.size() - 1);
    MultiPathGenerator<PseudoRandom::rsg_type> stepwise(process, grid,
                                                        PseudoRandom::make_sequence_generator(dimension, 4), false);
    MultiPathGenerator<PseudoRandom::rsg_type> tabulated(process, grid,
                                                         PseudoRandom::make_sequence_generator(dimension, 4), false);
    tabulated.tabulate_steps();
    EXPECT_TRUE(tabulated.steps_tabulated());
    for (int draw = 0; draw < 8; ++draw) {
        // Odd draws mirror the plain draw just before them. Both generators follow the same order,
        // otherwise their sequences would drift apart.
        const bool antithetic = draw % 2 == 1;
        SCOPED_TRACE(::testing::Message() << "draw " << draw);
        const MultiPath expected = stepwise.generate(antithetic).value;
        const auto& sample = tabulated.generate(antithetic);
        for (std::size_t j = 0; j < 2; ++j) {
            for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(sample.value[j][i], expected[j][i]) << i;
        }
    }
}

}  // namespace multi_path_generator_test
}  // namespace orvane
