/*
 * Checks that the evolver a process builds for a time grid gives exactly the numbers of the
 * process's own step formula, over a whole path in one dimension and for a single step with two
 * factors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/time_grid.hpp"
#include "core/processes/grid_evolver.hpp"
#include "tests/cpp/methods/montecarlo/montecarlo_test_helpers.hpp"

namespace orvane {
namespace grid_evolver_test {

// A process without a grid evolver of its own steps with evolve: the default
// evolvers are its steps, unchanged, on an uneven grid.
TEST(GridEvolver, DefaultOneDimensionalEvolverStepsWithEvolve) {
    const mc_testing::BrownianProcess process(1.0, 0.3);
    const TimeGrid grid = TimeGrid::with_mandatory_times(std::vector<Real>{0.2, 0.9}, 5);
    const auto evolver = process.grid_evolver(grid.times(), grid.steps());
    const std::size_t n = grid.size() - 1;
    EXPECT_EQ(evolver->steps(), n);
    std::vector<Real> z(n);
    // The shocks run 0.5, 0.2, -0.1 and so on, so both signs occur with and without negation.
    for (std::size_t i = 0; i < n; ++i) z[i] = 0.5 - 0.3 * static_cast<Real>(i);
    for (const bool negate : {false, true}) {
        SCOPED_TRACE(negate ? "negated" : "plain");
        std::vector<Real> path(n + 1, 0.0);
        // evolve_path starts from path[0], so the path holds one value more than there are shocks.
        path[0] = 1.0;
        evolver->evolve_path(z, negate, path);
        Real x = 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            x = process.evolve(grid[i], x, grid.steps()[i], negate ? -z[i] : z[i]);
            EXPECT_EQ(path[i + 1], x) << "time " << i + 1;
        }
    }
}

TEST(GridEvolver, DefaultMultiFactorEvolverStepsWithEvolveInto) {
    const mc_testing::IndependentBrownians process(2);
    const TimeGrid grid(1.0, 4);
    const auto evolver = process.grid_evolver(grid.times(), grid.steps());
    EXPECT_EQ(evolver->steps(), 4u);
    Real state[2] = {1.0, 2.0};
    const Real dw[2] = {0.5, -1.0};
    // The state is both input and output. With dt = 0.25 the root is 0.5, which gives 1.25 and
    // 1.5.
    evolver->evolve_step(2, state, dw, state);
    EXPECT_EQ(state[0], 1.0 + std::sqrt(0.25) * 0.5);
    EXPECT_EQ(state[1], 2.0 + std::sqrt(0.25) * -1.0);
}

}  // namespace grid_evolver_test
}  // namespace orvane
