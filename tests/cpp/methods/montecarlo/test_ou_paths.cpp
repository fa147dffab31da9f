/*
 * Checks the Ornstein-Uhlenbeck path kernel against the process class, replaying the same Gaussian
 * draws and demanding exact equality. Further tests cover the terminal-only output, cases without
 * randomness that have a known answer, and the order in which bad inputs are reported. They start
 * from one valid input and change only the fields under test.
 */
#include "core/methods/montecarlo/ou_paths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/methods/montecarlo/simulation_kernel.hpp"
#include "core/processes/ornstein_uhlenbeck_process.hpp"
#include "tests/cpp/methods/montecarlo/kernel_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::ou_paths_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

OuInput base() {
    OuInput in;
    in.initial = 0.5;
    in.level = 1.0;
    in.speed = 2.0;
    in.volatility = 0.3;
    in.horizon = 2.0;
    in.steps = 8;
    in.paths = 4;
    in.seed = 5;
    return in;
}

TEST(OuPaths, EachStepIsTheProcessEvolve) {
    // Zero and 1e-9 cover speeds at which a formula that divides by the speed breaks down or loses
    // precision.
    for (const Real speed : {2.0, 0.0, 1e-9}) {
        SCOPED_TRACE(speed);
        OuInput in = base();
        in.speed = speed;
        const std::vector<Real> out = ou_paths(in);
        ASSERT_EQ(out.size(), output_len(in));
        // Four paths, each with its start value and eight steps.
        ASSERT_EQ(out.size(), 4u * 9u);
        const OrnsteinUhlenbeckProcess process(speed, 0.3, 0.5, 1.0);
        const std::vector<Real> z = gaussian_draws(4 * 8, 5);
        // Draws and output advance separately because the start value uses no draw. The second
        // path begins at out[9], and its first step reads z[8] and writes out[10].
        std::size_t draw = 0, at = 0;
        for (int p = 0; p < 4; ++p) {
            Real x = 0.5;
            EXPECT_EQ(out[at++], x);
            for (int k = 0; k < 8; ++k) {
                x = process.evolve(0.25 * k, x, 0.25, z[draw++]);
                EXPECT_EQ(out[at++], x);
            }
        }
    }
}

TEST(OuPaths, DeterministicCasesTerminalModeAndReproduction) {
    OuInput in = base();
    const std::vector<Real> full = ou_paths(in);
    std::vector<Real> into(full.size());
    ou_paths_into(in, into);
    EXPECT_EQ(into, full);
    in.terminal_only = true;
    EXPECT_EQ(output_len(in), 4u);
    // Each path has 9 rows, and terminal mode must return the last of them unchanged.
    EXPECT_EQ(ou_paths(in), kernel_testing::last_rows(full, 9, 1));

    in = base();
    // With neither reversion nor noise the path has nothing to move it from 0.5.
    in.speed = 0.0;
    in.volatility = 0.0;
    for (const Real x : ou_paths(in)) EXPECT_EQ(x, 0.5);
    in = base();
    in.horizon = 0.0;
    for (const Real x : ou_paths(in)) EXPECT_EQ(x, 0.5);
    // zero volatility decays to the level at the exact rate
    in = base();
    in.volatility = 0.0;
    in.paths = 1;
    // The horizon of 2 at speed 2 gives 1 + (0.5 - 1) * exp(-4), about 0.99084. The tolerance
    // leaves room for rounding over eight steps.
    EXPECT_NEAR(ou_paths(in).back(), 1.0 - 0.5 * std::exp(-4.0), 1e-15);
}

TEST(OuPaths, ValidationInOrder) {
    struct Case {
        const char* name;
        void (*edit)(OuInput&);
        const char* message;
    };
    // Some cases break two inputs to show which check comes first: the infinite initial value must
    // win over the NaN level. In the later ones, 2^40 * 2^30 exceeds 64 bits, 5e-324 / 3 rounds to
    // zero, SIZE_MAX steps leave no room for the start row, and a gap of 2e308 between start and
    // level is beyond the largest double.
    const Case cases[] = {
        {"initial", [](OuInput& in) { in.initial = kInf; in.level = kNaN; }, "invalid initial value"},
        {"level", [](OuInput& in) { in.level = kNaN; }, "invalid level"},
        {"speed", [](OuInput& in) { in.speed = -1e-300; }, "invalid speed"},
        {"volatility", [](OuInput& in) { in.volatility = kInf; }, "invalid volatility"},
        {"horizon", [](OuInput& in) { in.horizon = -1.0; in.steps = 0; }, "invalid horizon"},
        {"steps", [](OuInput& in) { in.paths = 0; in.seed = 0; }, "steps and paths must be positive"},
        {"seed", [](OuInput& in) { in.seed = 0; }, "seed must be nonzero"},
        {"work", [](OuInput& in) { in.steps = std::size_t{1} << 40; in.paths = std::size_t{1} << 30; },
         "simulation dimensions overflow"},
        {"underflow", [](OuInput& in) { in.horizon = 5e-324; in.steps = 3; }, "time step underflows"},
        {"step count", [](OuInput& in) { in.steps = SIZE_MAX; in.paths = 1; }, "step count overflows"},
        {"nonfinite", [](OuInput& in) { in.initial = 1e308; in.level = -1e308; in.speed = 1e-300; },
         "simulated value is nonfinite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OuInput in = base();
        c.edit(in);
        EXPECT_CORE_ERROR((void)ou_paths(in), c.message);
    }    OuInput in = base();
    // A step of 1e-320 / 1000 = 1e-323 is subnormal but not zero, so it must be accepted.
    in.horizon = 1e-320;
    in.steps = 1000;
    EXPECT_NO_THROW((void)ou_paths(in));
}

}  // namespace orvane::ou_paths_test
