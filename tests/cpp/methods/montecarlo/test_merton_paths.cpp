/*
 * Checks the kernel that simulates asset prices with lognormal jumps. One test rebuilds the paths
 * step by step from three separate random streams; others compare the kernel with the jump-free
 * kernel, with its own full output, and with the expected mean. The rest pin the numeric limits
 * and the order in which bad input is reported. The tests start from one valid input and change a
 * few fields, so a failure points at those fields.
 */
#include "core/methods/montecarlo/merton_paths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/distributions/normal_distribution.hpp"
#include "core/math/distributions/poisson_distribution.hpp"
#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"
#include "core/methods/montecarlo/gbm_paths.hpp"
#include "tests/cpp/methods/montecarlo/kernel_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::merton_paths_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// Valid input with 3 paths of 4 steps. The full output has one row per path with the spot first,
// so 3 * (4 + 1) = 15 values.
MertonPathsInput base() {
    MertonPathsInput in;
    in.spot = 100.0;
    in.drift = 0.03;
    in.volatility = 0.2;
    in.jump_intensity = 1.5;
    in.log_mean_jump = -0.1;
    in.log_jump_volatility = 0.25;
    in.horizon = 1.0;
    in.steps = 4;
    in.paths = 3;
    in.seed = 2024;
    return in;
}

// The half offset centres each integer in its cell, so results run from 2^-33 to 1 - 2^-33.
// Neither 0 nor 1 can occur, where the inverse normal would be infinite.
Real uniform(MersenneTwisterUniformRng& rng) { return (static_cast<Real>(rng.next_u32()) + 0.5) * 0x1p-32; }

TEST(MertonPaths, DrawsThreeStreamsInStepOrder) {
    // seeds on both sides of the end-around carry of the derived streams
    for (const std::uint32_t seed : {2024u, 1640531527u, 4000000000u}) {
        SCOPED_TRACE(seed);
        MertonPathsInput in = base();
        in.seed = seed;
        const std::vector<Real> out = merton_paths(in);
        ASSERT_EQ(out.size(), 15u);
        // Subtracts k from the seed, wrapping below zero; when no wrap is needed, 1 is added. Seed
        // 2024 with k = 1640531527 gives 2654437793, and a seed equal to k gives 1. For a nonzero
        // seed the result is never 0.
        const auto derived = [&](std::uint64_t k) {
            return static_cast<std::uint32_t>(seed < k ? seed + (std::uint64_t{1} << 32) - k : seed - k + 1);
        };
        // One stream each for the diffusion normals, the jump counts and the jump sizes, so the
        // numbers used for one do not shift those of the others.
        MersenneTwisterUniformRng a(seed), b(derived(1640531527u)), c(derived(1150833019u));
        const Real dt = 0.25;
        // Mean relative jump size, exp(-0.06875) - 1, about -0.0664. Subtracting intensity times
        // this from the drift raises it to about 0.1297, which offsets the average loss from
        // jumps.
        const Real kappa = std::exp(-0.1 + 0.25 * 0.25 / 2.0) - 1.0;
        const Real mu = 0.03 - 1.5 * kappa;
        // The mean number of jumps per step is 1.5 * 0.25 = 0.375.
        const InverseCumulativePoisson poisson(1.5 * dt);
        std::size_t at = 0;
        for (int p = 0; p < 3; ++p) {
            Real s = 100.0;
            EXPECT_EQ(out[at++], s);
            for (int k = 0; k < 4; ++k) {
                const Real za = InverseCumulativeNormal::standard_value(uniform(a));
                const Real n = poisson.try_evaluate(uniform(b));
                const Real zc = InverseCumulativeNormal::standard_value(uniform(c));
                // The sum of n normal log-jumps is itself normal with mean -0.1 * n and deviation
                // 0.25 * sqrt(n), so one draw covers any count. That draw is taken even when n is
                // 0, which keeps the streams at one number per step. The 0.02 is half the squared
                // volatility.
                s *= std::exp(dt * (mu - 0.02) + 0.2 * std::sqrt(dt) * za + -0.1 * n + zc * 0.25 * std::sqrt(n));
                EXPECT_NEAR(out[at++], s, 1e-13 * s) << p << " " << k;
            }
        }
    }
}

TEST(MertonPaths, WithoutJumpsItIsTheOneAssetGbmKernelBitForBit) {
    MertonPathsInput in = base();
    in.jump_intensity = 0.0;
    // A large log-jump mean must have no effect at zero intensity, since both the jumps and the
    // drift compensation vanish.
    in.log_mean_jump = 3.0;
    in.paths = 50;
    in.steps = 13;
    in.horizon = 1.7;
    const std::vector<Real> initial{in.spot}, drift{in.drift}, vol{in.volatility}, corr{1.0};
    const GbmInput gbm{initial, drift, vol, corr, in.horizon, in.steps, in.paths, in.seed, false};
    EXPECT_EQ(merton_paths(in), gbm_paths(gbm));
    // and with no diffusion either: exact growth from the spot
    in.volatility = 0.0;
    const std::vector<Real> flat = merton_paths(in);
    EXPECT_EQ(flat.back(), 100.0 * std::exp(0.03 * 1.7));
    // Index 2 is the first path after two steps. Exact equality requires one exponential over the
    // elapsed time; multiplying step factors could round differently.
    EXPECT_EQ(flat[2], 100.0 * std::exp(0.03 * (2.0 * (1.7 / 13.0))));
}

TEST(MertonPaths, TerminalModeZeroHorizonAndLengths) {
    MertonPathsInput in = base();
    const std::vector<Real> full = merton_paths(in);
    std::vector<Real> into(full.size());
    merton_paths_into(in, into);
    EXPECT_EQ(into, full);
    EXPECT_EQ(output_len(in), 15u);
    in.terminal_only = true;
    EXPECT_EQ(output_len(in), 3u);
    // The terminal values must equal the last entry of each five-value row, so the mode changes
    // what is stored and not what is drawn.
    EXPECT_EQ(merton_paths(in), kernel_testing::last_rows(full, 5, 1));

    in = base();
    in.horizon = 0.0;
    for (const Real x : merton_paths(in)) EXPECT_EQ(x, 100.0);
}

TEST(MertonPaths, TheCompensatedMeanGrowsAtTheDrift) {
    MertonPathsInput in = base();
    in.paths = 40000;
    in.steps = 3;
    in.terminal_only = true;
    const std::vector<Real> out = merton_paths(in);
    Real sum = 0.0, sum2 = 0.0;
    for (const Real x : out) {
        sum += x;
        sum2 += x * x;
    }
    const Real n = static_cast<Real>(out.size());
    const Real mean = sum / n;
    // The compensation cancels the jumps' average effect, so the mean is 100 * exp(0.03), about
    // 103.05, whatever the jump parameters. The allowance is four standard errors of the sample
    // mean.
    EXPECT_NEAR(mean, 100.0 * std::exp(0.03), 4.0 * std::sqrt((sum2 / n - mean * mean) / n));
}

TEST(MertonPaths, PoissonMeanLimits) {
    MertonPathsInput in = base();
    in.jump_intensity = 1000.0;
    in.log_mean_jump = 0.0;
    in.log_jump_volatility = 0.0;
    in.steps = 1;
    // One step of length 1 has a Poisson mean of 1000, and exp(-1000) is zero in double precision.
    // Two steps halve the mean to 500, whose exponential is still representable.
    EXPECT_CORE_ERROR((void)merton_paths(in),
                      "Poisson lambda too large for the mass recurrence (e^-lambda underflows), got 1000");
    in.steps = 2;
    EXPECT_NO_THROW((void)merton_paths(in));
}

TEST(MertonPaths, ValidationInOrder) {
    struct Case {
        const char* name;
        void (*edit)(MertonPathsInput&);
        const char* message;
    };
    // Several rows break two fields at once; the expected message shows which check runs first.
    // The first work row has the smallest step count whose triple exceeds 64 bits. A horizon of
    // 5e-324 split over three steps rounds to zero, and a drift of 700 over 2 years needs
    // exp(1400), beyond double range.
    const Case cases[] = {
        {"spot", [](MertonPathsInput& in) { in.spot = 0.0; in.drift = kNaN; }, "spot must be finite and positive"},
        {"drift", [](MertonPathsInput& in) { in.drift = kInf; in.log_mean_jump = kNaN; }, "drift must be finite"},
        {"log mean", [](MertonPathsInput& in) { in.log_mean_jump = kNaN; in.volatility = -1.0; },
         "log-jump mean must be finite"},
        {"volatility", [](MertonPathsInput& in) { in.volatility = -1e-300; },
         "volatility must be finite and non-negative"},
        {"intensity", [](MertonPathsInput& in) { in.jump_intensity = kInf; },
         "jump intensity must be finite and non-negative"},
        {"jump volatility", [](MertonPathsInput& in) { in.log_jump_volatility = -0.1; },
         "log-jump volatility must be finite and non-negative"},
        {"horizon", [](MertonPathsInput& in) { in.horizon = kNaN; in.steps = 0; },
         "horizon must be finite and non-negative"},
        {"steps", [](MertonPathsInput& in) { in.steps = 0; in.seed = 0; }, "steps and paths must be positive"},
        {"seed", [](MertonPathsInput& in) { in.seed = 0; }, "seed must be nonzero"},
        {"work", [](MertonPathsInput& in) { in.steps = 0x5555555555555556ULL; in.paths = 1; },
         "simulation work dimensions overflow"},
        {"work product", [](MertonPathsInput& in) { in.steps = std::size_t{1} << 40; in.paths = std::size_t{1} << 30; },
         "simulation work dimensions overflow"},
        {"compensation", [](MertonPathsInput& in) { in.log_mean_jump = 800.0; in.horizon = 5e-324; },
         "jump or diffusion parameters are not representable"},
        {"variance", [](MertonPathsInput& in) { in.volatility = 1e200; },
         "jump or diffusion parameters are not representable"},
        {"underflow", [](MertonPathsInput& in) { in.horizon = 5e-324; in.steps = 3; }, "time step underflows"},
        {"mean overflow", [](MertonPathsInput& in) {
             // Zero jump parameters make the compensation exactly zero, so what overflows is the
             // Poisson mean itself, 1e308 * 10.
             in.jump_intensity = 1e308; in.log_mean_jump = 0.0; in.log_jump_volatility = 0.0; in.horizon = 10.0;
             in.steps = 1; }, "Poisson mean overflows"},
        {"mean underflow", [](MertonPathsInput& in) { in.jump_intensity = 5e-324; in.steps = 2; },
         "Poisson mean underflows"},
        {"transition", [](MertonPathsInput& in) { in.drift = 1e308; in.horizon = 10.0; in.steps = 1; },
         "transition parameters are not representable"},
        {"step count", [](MertonPathsInput& in) { in.steps = SIZE_MAX; in.paths = 1; in.horizon = 0.0; },
         "simulation work dimensions overflow"},
        {"price", [](MertonPathsInput& in) { in.drift = 700.0; in.horizon = 2.0; in.steps = 1; },
         "simulated price overflow or underflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MertonPathsInput in = base();
        c.edit(in);
        EXPECT_CORE_ERROR((void)merton_paths(in), c.message);
    }
    MertonPathsInput in = base();
    // Negative zero compares equal to zero, so it passes the non-negative checks.
    in.volatility = -0.0;
    in.log_jump_volatility = -0.0;
    EXPECT_NO_THROW((void)merton_paths(in));
    // One more than SIZE_MAX, for the starting point, wraps to 0. The table's row with the same
    // step count reports work dimensions instead, because merton_paths meets that check first.
    in.steps = SIZE_MAX;
    EXPECT_CORE_ERROR((void)output_len(in), "step count overflows");
    // Here steps + 1 fits, but 8 paths of 2^62 + 1 values do not.
    in.steps = std::size_t{1} << 62;
    in.paths = 8;
    EXPECT_CORE_ERROR((void)output_len(in), "simulation dimensions overflow");
}

}  // namespace orvane::merton_paths_test
