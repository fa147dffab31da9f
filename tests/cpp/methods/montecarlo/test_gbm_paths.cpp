/*
 * Checks the GBM path kernel by rebuilding its output from the same Gaussian stream: each test
 * draws gaussian_draws with the kernel's seed, walks it in path, step, asset order and applies the
 * lognormal step by hand. Output is one flat vector in that same order, with an initial row in
 * front of each path's steps, or just the last row of each path in terminal mode. The remaining
 * tests cover limiting inputs, the sample mean, the order of the input checks and the correlation
 * factor.
 */
#include "core/methods/montecarlo/gbm_paths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/methods/montecarlo/simulation_kernel.hpp"
#include "tests/cpp/methods/montecarlo/kernel_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::gbm_paths_test {

// NaN fails every ordered comparison, so a check written as x <= 0 would let it through; the cases
// below pin that it is rejected.
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// Owns the vectors a GbmInput looks at.
struct Gbm {
    // The defaults form a valid two-asset input, which the validation cases then break. The
    // correlation is a full 2 x 2 matrix, flattened.
    std::vector<Real> initial{100.0, 50.0};
    std::vector<Real> drift{0.05, -0.02};
    std::vector<Real> volatility{0.2, 0.35};
    std::vector<Real> correlation{1.0, 0.6, 0.6, 1.0};
    Real horizon = 1.0;
    std::size_t steps = 4;
    std::size_t paths = 3;
    std::uint32_t seed = 7;
    bool terminal_only = false;

    // The result refers to this object's vectors, so it must be used while the Gbm is alive and
    // its vectors are not resized.
    [[nodiscard]] GbmInput input() const {
        return {initial, drift, volatility, correlation, horizon, steps, paths, seed, terminal_only};
    }
    [[nodiscard]] std::vector<Real> run() const { return gbm_paths(input()); }
};

// All four vectors shrink together: the kernel rejects a drift or volatility whose length differs
// from the asset count, and the correlation must hold its square.
Gbm one_asset() {
    Gbm g;
    g.initial = {100.0};
    g.drift = {0.05};
    g.volatility = {0.2};
    g.correlation = {1.0};
    return g;
}

TEST(GbmPaths, CorrelatedStepsFollowTheExactLognormalTransition) {
    const Gbm g;
    const std::vector<Real> out = g.run();
    ASSERT_EQ(out.size(), output_len(g.input()));
    ASSERT_EQ(out.size(), 3u * 5u * 2u);
    // Sized paths * steps * assets = 24; the initial rows use no draws, which is why draw and at
    // advance separately.
    const std::vector<Real> z = gaussian_draws(3 * 4 * 2, 7);
    const Real rho = 0.6, dt = 0.25;
    std::size_t draw = 0, at = 0;
    for (std::size_t p = 0; p < 3; ++p) {
        Real s0 = 100.0, s1 = 50.0;
        EXPECT_EQ(out[at++], s0);
        EXPECT_EQ(out[at++], s1);
        for (int k = 0; k < 4; ++k) {
            const Real z0 = z[draw++], z1 = z[draw++];
            // Second row of the Cholesky factor of {1, 0.6, 0.6, 1}: 0.6 z0 + 0.8 z1 has unit
            // variance and correlation 0.6 with z0. The first asset uses z0 unchanged.
            const Real w1 = rho * z0 + std::sqrt(1.0 - rho * rho) * z1;
            // The 0.5 * 0.04 is half the squared volatility, so the first asset's step is
            // exp(0.0075 + 0.1 z0).
            s0 *= std::exp(dt * (0.05 - 0.5 * 0.04) + std::sqrt(dt) * 0.2 * z0);
            s1 *= std::exp(dt * (-0.02 - 0.5 * 0.35 * 0.35) + std::sqrt(dt) * 0.35 * w1);
            EXPECT_NEAR(out[at], s0, 1e-13 * s0) << p << " " << k;
            EXPECT_NEAR(out[at + 1], s1, 1e-13 * s1) << p << " " << k;
            at += 2;
        }
    }
}

// The draws are made ahead in blocks of whole steps (512 draws); paths longer
// than a block, with blocks that do not divide the steps, keep the path, step,
// asset order and each value's formula exactly.
TEST(GbmPaths, PathsLongerThanADrawBlockKeepTheDrawOrder) {
    struct Case {
        std::size_t assets;
        std::size_t steps;
    };
    // With whole steps in blocks of at most 512 draws, 7 assets fit 73 steps (511 draws), so 75
    // steps leave a short second block of 2. One asset leaves 1100 - 2 * 512 = 76 steps, and three
    // assets leave 1100 - 6 * 170 = 80.
    for (const Case c : {Case{1, 1100}, Case{3, 1100}, Case{7, 75}}) {
        SCOPED_TRACE(::testing::Message() << c.assets << " assets, " << c.steps << " steps");
        Gbm g;
        g.initial.assign(c.assets, 0.0);
        g.drift.assign(c.assets, 0.0);
        g.volatility.assign(c.assets, 0.0);
        g.correlation.assign(c.assets * c.assets, 0.0);
        for (std::size_t i = 0; i < c.assets; ++i) {
            g.initial[i] = 10.0 + static_cast<Real>(i);
            g.drift[i] = 0.01 * static_cast<Real>(i);
            g.volatility[i] = 0.1 + 0.05 * static_cast<Real>(i);
            // An identity correlation makes each asset's shock its own draw, so a misplaced draw
            // shows up directly.
            g.correlation[i * c.assets + i] = 1.0;
        }
        g.steps = c.steps;
        g.paths = 2;
        const std::vector<Real> out = g.run();
        const std::vector<Real> z = gaussian_draws(g.paths * c.steps * c.assets, g.seed);
        const Real dt = g.horizon / static_cast<Real>(c.steps);
        std::size_t draw = 0, at = 0;
        for (std::size_t p = 0; p < g.paths; ++p) {
            std::vector<Real> s = g.initial;
            // Skips the initial row, which takes output space but no draws.
            at += c.assets;
            for (std::size_t k = 0; k < c.steps; ++k) {
                for (std::size_t i = 0; i < c.assets; ++i, ++draw, ++at) {
                    const Real vol = g.volatility[i];
                    // The grouping of the factors matters: ASSERT_EQ compares exactly, and a
                    // regrouped product could round differently in the last bit.
                    s[i] *= std::exp(dt * (g.drift[i] + vol * (vol * (-0.5))) + vol * std::sqrt(dt) * z[draw]);
                    ASSERT_EQ(out[at], s[i]) << "path " << p << " step " << k + 1 << " asset " << i;
                }
            }
        }
        ASSERT_EQ(at, out.size());
    }
}

TEST(GbmPaths, TerminalModeIsTheLastFullRowAndRunsReproduce) {
    Gbm g;
    const std::vector<Real> full = g.run();
    EXPECT_EQ(g.run(), full);
    std::vector<Real> into(full.size(), 0.0);
    gbm_paths_into(g.input(), into);
    EXPECT_EQ(into, full);
    g.terminal_only = true;
    EXPECT_EQ(output_len(g.input()), 6u);
    // A full path is 5 rows of 2 assets, hence blocks of 10 and a last row of 2.
    EXPECT_EQ(g.run(), kernel_testing::last_rows(full, 10, 2));
}

TEST(GbmPaths, ZeroVolatilityGrowsExactlyFromTheInitialValue) {
    Gbm g = one_asset();
    g.volatility = {0.0};
    g.steps = 1;
    g.paths = 1;
    EXPECT_EQ(g.run().back(), 100.0 * std::exp(0.05));
    g.steps = 7;
    g.horizon = 3.0;
    const std::vector<Real> out = g.run();
    // Exact equality means the growth is taken from the initial value over the whole time; a
    // running product of seven rounded exponentials could miss it in the last bits.
    EXPECT_EQ(out.back(), 100.0 * std::exp(3.0 * 0.05));
    // Row 3 of 7 over a horizon of 3 lies at time 9/7.
    EXPECT_EQ(out[3], 100.0 * std::exp(3.0 / 7.0 * 3.0 * 0.05));
}

TEST(GbmPaths, ZeroHorizonKeepsInitialValuesAndStillConsumesDraws) {
    Gbm g = one_asset();
    g.horizon = 0.0;
    g.paths = 2;
    g.steps = 3;
    for (const Real x : g.run()) EXPECT_EQ(x, 100.0);
    // a second path starts on draw steps * assets, zero horizon or not
    g.horizon = 1.0;
    const std::vector<Real> out = g.run();
    // Path 0 uses draws 0 to 2, so path 1 starts on draw 3. Its rows begin at out[4], which makes
    // out[5] its first step.
    const Real z3 = gaussian_draws(4, g.seed)[3];
    const Real dt = 1.0 / 3.0;
    EXPECT_EQ(out[5], 100.0 * std::exp(dt * (0.05 + 0.2 * (0.2 * (-0.5))) + 0.2 * std::sqrt(dt) * z3));
}

TEST(GbmPaths, TheMeanGrowsAtTheDrift) {
    Gbm g = one_asset();
    g.paths = 40000;
    g.steps = 2;
    g.terminal_only = true;
    g.volatility = {0.3};
    const std::vector<Real> out = g.run();
    Real sum = 0.0, sum2 = 0.0;
    for (const Real x : out) {
        sum += x;
        sum2 += x * x;
    }
    const Real n = static_cast<Real>(out.size());
    const Real mean = sum / n;
    // Standard error of the mean. A terminal standard deviation near 32 over 40000 paths gives
    // about 0.16, so the tolerance is roughly 0.65.
    const Real error = std::sqrt((sum2 / n - mean * mean) / n);
    EXPECT_NEAR(mean, 100.0 * std::exp(0.05), 4.0 * error);
}

TEST(GbmPaths, ValidationInOrder) {
    struct Case {
        const char* name;
        void (*edit)(Gbm&);
        const char* message;
    };
    // Several edits plant two faults, and the message expected is that of the earlier check.
    // Assets are checked one at a time: a bad initial[1] with a bad drift[0] reports the drift,
    // while a bad initial[0] wins over drift[0]. The work overflow case needs 2^40 * 2^24 = 2^64
    // steps in all, one more than a 64-bit size holds.
    const Case cases[] = {
        {"no asset", [](Gbm& g) { g.initial.clear(); }, "asset count must be between 1 and 1024"},
        {"1025 assets", [](Gbm& g) { g.initial.assign(1025, 1.0); }, "asset count must be between 1 and 1024"},
        {"zero steps", [](Gbm& g) { g.steps = 0; g.seed = 0; }, "steps and paths must be positive"},
        {"zero paths", [](Gbm& g) { g.paths = 0; }, "steps and paths must be positive"},
        {"seed", [](Gbm& g) { g.seed = 0; g.horizon = kNaN; }, "seed must be nonzero"},
        {"negative horizon", [](Gbm& g) { g.horizon = -1e-300; }, "invalid horizon"},
        {"infinite horizon", [](Gbm& g) { g.horizon = kInf; g.drift.pop_back(); }, "invalid horizon"},
        {"drift shape", [](Gbm& g) { g.drift.pop_back(); }, "asset shape mismatch"},
        {"volatility shape", [](Gbm& g) { g.volatility.push_back(0.1); }, "asset shape mismatch"},
        {"initial 0", [](Gbm& g) { g.initial[1] = 0.0; g.drift[0] = kNaN; }, "invalid drift"},
        {"initial 0 first", [](Gbm& g) { g.initial[0] = 0.0; g.drift[0] = kNaN; }, "invalid initial value"},
        {"drift", [](Gbm& g) { g.drift[1] = kInf; }, "invalid drift"},
        {"volatility", [](Gbm& g) { g.volatility[1] = -0.1; }, "invalid volatility"},
        {"work overflow", [](Gbm& g) { g.steps = std::size_t{1} << 40; g.paths = std::size_t{1} << 24; },
         "simulation dimensions overflow"},
        {"step count", [](Gbm& g) { g = one_asset(); g.paths = 1; g.steps = SIZE_MAX; }, "step count overflows"},
        {"correlation", [](Gbm& g) { g.correlation = {1.0, 0.5, 0.4, 1.0}; }, "correlation must be symmetric"},
        {"price overflow", [](Gbm& g) { g.drift[0] = 1000.0; g.horizon = 10.0; },
         "simulated price overflow or underflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh valid input for each case, so no edit carries over to the next.
        Gbm g;
        c.edit(g);
        EXPECT_CORE_ERROR((void)g.run(), c.message);
    }
    // -0 horizon and volatility are accepted
    Gbm g;
    // Negative zero is not less than zero, so a sign-bit test in place of a comparison would
    // wrongly refuse it.
    g.horizon = -0.0;
    g.volatility[0] = -0.0;
    EXPECT_NO_THROW((void)g.run());
}

TEST(CorrelationFactor, ChecksTheMatrixBeforeAndAfterFactoring) {
    struct Case {
        std::vector<Real> c;
        std::size_t n;
        const char* message;
    };
    // The all-ones matrix fails at a zero second pivot, 1 - 1 * 1. In the 3 x 3 case each pair is
    // admissible but the three together are not: the determinant is 1 - 1.458 - 2.43 = -2.888. The
    // last row passes no entries with n = 2^33, so the overflow of n * n must be found before the
    // shape is compared.
    const Case cases[] = {
        {{1.0, 0.5, 0.4, 1.0}, 2, "correlation must be symmetric"},
        {{1.0, 2.0, 2.0, 1.0}, 2, "invalid correlation entry"},
        {{1.0, kNaN, kNaN, 1.0}, 2, "invalid correlation entry"},
        {{1.0, 1.0, 1.0, 1.0}, 2, "correlation must be positive definite"},
        {{0.9, 0.0, 0.0, 1.0}, 2, "correlation diagonal must equal one"},
        {{1.0, 0.0, 0.0}, 2, "correlation shape mismatch"},
        {{1.0, 0.9, -0.9, 0.9, 1.0, 0.9, -0.9, 0.9, 1.0}, 3, "correlation must be positive definite"},
        {{}, std::size_t{1} << 33, "simulation dimensions overflow"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_CORE_ERROR((void)correlation_factor(cases[i].c, cases[i].n), cases[i].message);
    }
    // The factor is lower triangular with l(1, 1) = sqrt(1 - 0.3 * 0.3).
    const Matrix l = correlation_factor(std::vector<Real>{1.0, 0.3, 0.3, 1.0}, 2);
    EXPECT_EQ(l(0, 0), 1.0);
    EXPECT_EQ(l(0, 1), 0.0);
    EXPECT_EQ(l(1, 0), 0.3);
    EXPECT_NEAR(l(1, 1), std::sqrt(0.91), 1e-16);
}

}  // namespace orvane::gbm_paths_test
