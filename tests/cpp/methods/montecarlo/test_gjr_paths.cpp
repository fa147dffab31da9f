/*
 * Checks the GJR-GARCH path kernel against a step-by-step walk with GjrGarchCoefficients::evolve
 * on the same Gaussian stream. Output rows hold spot then variance, starting with the initial
 * state, and each step takes two draws. The tests start from base() and change a few fields,
 * covering the three schemes, terminal mode, a zero horizon, size overflow and the order in which
 * bad inputs are reported.
 */
#include "core/methods/montecarlo/gjr_paths.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/methods/montecarlo/simulation_kernel.hpp"
#include "tests/cpp/methods/montecarlo/kernel_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::gjr_paths_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// A valid input that the other tests edit. The literals are repeated in the step test below, so a
// change here must be made there too.
GjrPathsInput base() {
    GjrPathsInput in;
    in.spot = 100.0;
    in.daily_variance = 1e-4;
    in.risk_free_rate = 0.04;
    in.dividend_yield = 0.01;
    in.omega = 2e-6;
    in.alpha = 0.08;
    in.beta = 0.85;
    in.gamma = 0.1;
    in.lambda = 0.1;
    in.days_per_year = 252.0;
    in.horizon = 1.0;
    in.steps = 4;
    in.paths = 3;
    in.seed = 99;
    return in;
}

TEST(GjrPaths, StepsTheCoefficientsWithSpotThenVarianceShocks) {
    for (const auto scheme :
         {GjrGarchScheme::PartialTruncation, GjrGarchScheme::FullTruncation, GjrGarchScheme::Reflection}) {
        SCOPED_TRACE(static_cast<int>(scheme));
        GjrPathsInput in = base();
        in.scheme = scheme;
        const std::vector<Real> out = gjr_paths(in);
        ASSERT_EQ(out.size(), 30u);
        // Built from the same figures as base(), without the kernel, so the comparison also covers
        // how the kernel passes its parameters on.
        const GjrGarchCoefficients c = GjrGarchParameters{1e-4, 2e-6, 0.08, 0.85, 0.1, 0.1, 252.0}.coefficients();
        const std::vector<Real> z = gaussian_draws(3 * 4 * 2, 99);
        std::size_t draw = 0, at = 0;
        for (int p = 0; p < 3; ++p) {
            // The state carries annualised variance: 1e-4 a day times 252 days is 0.0252, and the
            // output reports it in that unit.
            GjrGarchState x{100.0, 1e-4 * 252.0};
            EXPECT_EQ(out[at++], x[0]);
            EXPECT_EQ(out[at++], x[1]);
            for (int k = 0; k < 4; ++k) {
                // The pair is ordered spot shock, then variance shock. The drift stays written as
                // 0.04 - 0.01 because the results are compared exactly and the literal 0.03 may
                // round differently.
                x = c.evolve(x, {z[draw], z[draw + 1]}, scheme, 0.25, 0.04 - 0.01);
                draw += 2;
                EXPECT_EQ(out[at++], x[0]);
                EXPECT_EQ(out[at++], x[1]);
            }
        }
    }
}

TEST(GjrPaths, TerminalModeZeroHorizonAndLengths) {
    GjrPathsInput in = base();
    const std::vector<Real> full = gjr_paths(in);
    std::vector<Real> into(full.size());
    gjr_paths_into(in, into);
    EXPECT_EQ(into, full);
    EXPECT_EQ(output_len(in), 30u);
    in.terminal_only = true;
    EXPECT_EQ(output_len(in), 6u);
    // Four steps plus the initial row, two values each, make blocks of 10.
    EXPECT_EQ(gjr_paths(in), kernel_testing::last_rows(full, 10, 2));

    in = base();
    in.horizon = 0.0;
    // With no time passing the variance must also stay at its start, with no pull towards its
    // long-run level.
    const std::vector<Real> still = gjr_paths(in);
    for (std::size_t i = 0; i < still.size(); i += 2) {
        EXPECT_EQ(still[i], 100.0);
        EXPECT_EQ(still[i + 1], 1e-4 * 252.0);
    }
}

TEST(GjrPaths, OutputDimensionsOverflowBeforeAnyWork) {
    GjrPathsInput in = base();
    in.steps = 1;
    // The draws, 2^62 * 1 * 2 = 2^63, still fit in 64 bits; the output, 2^63 rows of two values,
    // does not. So this reaches the output check and not the work check.
    in.paths = std::size_t{1} << 62;  // two rows per path: 2^63 rows
    EXPECT_CORE_ERROR((void)output_len(in), "simulation output dimensions overflow");
    EXPECT_CORE_ERROR((void)gjr_paths(in), "simulation output dimensions overflow");
    // The initial row makes steps + 1 rows, which wraps for SIZE_MAX.
    in.steps = SIZE_MAX;
    in.paths = 1;
    EXPECT_CORE_ERROR((void)output_len(in), "step count overflows");
    // Terminal mode keeps one row per path, so the length no longer depends on steps.
    in.terminal_only = true;
    EXPECT_EQ(output_len(in), 2u);
}

TEST(GjrPaths, ValidationInOrder) {
    struct Case {
        const char* name;
        void (*edit)(GjrPathsInput&);
        const char* message;
    };
    // A second fault in an edit, often a NaN alpha, belongs to a later check and must stay
    // unreported. In the work case 2 * 2^62 * 2 draws reach 2^64; in the underflow case a third of
    // the smallest subnormal rounds to 0; a rate of 800 over one step grows the spot by about
    // exp(800), beyond the double range.
    const Case cases[] = {
        {"spot", [](GjrPathsInput& in) { in.spot = kInf; in.risk_free_rate = kNaN; },
         "spot must be finite and positive"},
        {"rate", [](GjrPathsInput& in) { in.risk_free_rate = kNaN; in.dividend_yield = kNaN; }, "rate must be finite"},
        {"yield", [](GjrPathsInput& in) { in.dividend_yield = -kInf; }, "yield must be finite"},
        {"carry", [](GjrPathsInput& in) { in.risk_free_rate = 1.7e308; in.dividend_yield = -1.7e308; },
         "rate minus yield overflows"},
        {"horizon", [](GjrPathsInput& in) { in.horizon = -1e-300; in.steps = 0; },
         "horizon must be finite and non-negative"},
        {"steps", [](GjrPathsInput& in) { in.paths = 0; in.seed = 0; }, "steps and paths must be positive"},
        {"seed", [](GjrPathsInput& in) { in.seed = 0; in.alpha = kNaN; }, "seed must be nonzero"},
        {"work", [](GjrPathsInput& in) { in.steps = 2; in.paths = std::size_t{1} << 62; in.alpha = kNaN; },
         "simulation work dimensions overflow"},
        {"underflow", [](GjrPathsInput& in) { in.horizon = 5e-324; in.steps = 3; in.alpha = kNaN; },
         "time step underflows"},
        {"parameters", [](GjrPathsInput& in) { in.alpha = kNaN; }, "GJR-GARCH parameters must be finite"},
        {"domain", [](GjrPathsInput& in) { in.alpha = 0.0; in.gamma = -0.1; }, "invalid GJR-GARCH parameter domain"},
        {"spot overflow", [](GjrPathsInput& in) { in.risk_free_rate = 800.0; in.steps = 1; },
         "GJR-GARCH state requires positive finite spot and finite variance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GjrPathsInput in = base();
        c.edit(in);
        EXPECT_CORE_ERROR((void)gjr_paths(in), c.message);
    }
}

}  // namespace orvane::gjr_paths_test
