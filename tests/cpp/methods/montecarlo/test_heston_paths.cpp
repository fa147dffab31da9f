/*
 * Checks the Heston path kernel against HestonProcess::evolve, stepped by hand on the same
 * Gaussian stream, for the two quadratic-exponential schemes. Rows hold spot then variance, with
 * the initial state first and two draws used per step. Further tests cover terminal mode, a zero
 * horizon, the order of the input checks and steps close to the smallest double.
 */
#include "core/methods/montecarlo/heston_paths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/methods/montecarlo/simulation_kernel.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/methods/montecarlo/kernel_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::heston_paths_test {

using D = HestonProcess::Discretization;
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// A valid input that the tests edit. Here 2 * 1.5 * 0.05 = 0.15 is below 0.4 * 0.4 = 0.16, so the
// Feller condition fails and the variance process can reach zero.
HestonInput base() {
    HestonInput in;
    in.spot = 100.0;
    in.variance = 0.04;
    in.risk_free_rate = 0.03;
    in.dividend_yield = 0.01;
    in.kappa = 1.5;
    in.theta = 0.05;
    in.sigma = 0.4;
    in.rho = -0.7;
    in.horizon = 1.0;
    in.steps = 5;
    in.paths = 3;
    in.seed = 11;
    in.scheme = D::QuadraticExponentialMartingale;
    return in;
}

// A constant, continuously compounded curve, so the process sees the same plain rates that the
// kernel takes as numbers.
Handle<YieldTermStructure> flat(Real rate) {
    return Handle<YieldTermStructure>(FlatForward::with_rate(Date(1, Month::January, 2026), rate,
                                                             Actual365Fixed::make(), Compounding::Continuous,
                                                             Frequency::Annual));
}

TEST(HestonPaths, StepsTheProcessWithTheStreamDraws) {
    for (const D scheme : {D::QuadraticExponential, D::QuadraticExponentialMartingale}) {
        SCOPED_TRACE(static_cast<int>(scheme));
        HestonInput in = base();
        in.scheme = scheme;
        const std::vector<Real> out = heston_paths(in);
        ASSERT_EQ(out.size(), heston_output_len(in));
        ASSERT_EQ(out.size(), 3u * 6u * 2u);
        // The literals repeat base(); the two must be changed together.
        const auto process = HestonProcess::with_discretization(flat(0.03), flat(0.01), make_quote_handle(100.0),
                                                                scheme, 0.04, 1.5, 0.05, 0.4, -0.7);
        const std::vector<Real> z = gaussian_draws(3 * 5 * 2, 11);
        std::size_t draw = 0, at = 0;
        for (int p = 0; p < 3; ++p) {
            Array x{100.0, 0.04};
            EXPECT_EQ(out[at++], x[0]);
            EXPECT_EQ(out[at++], x[1]);
            for (int k = 0; k < 5; ++k) {
                // Each step takes the next two draws as one pair, and paths follow one another in
                // the stream without a gap.
                const Array dw{z[draw], z[draw + 1]};
                draw += 2;
                // The step is 1.0 / 5 = 0.2, and the state is fed back so that any difference
                // carries into the later rows, which are compared exactly.
                x = process->evolve(0.2 * k, x, 0.2, dw);
                EXPECT_EQ(out[at++], x[0]);
                EXPECT_EQ(out[at++], x[1]);
            }
        }
    }
}

TEST(HestonPaths, TerminalModeZeroHorizonAndReproduction) {
    HestonInput in = base();
    const std::vector<Real> full = heston_paths(in);
    std::vector<Real> into(full.size());
    heston_paths_into(in, into);
    EXPECT_EQ(into, full);
    in.terminal_only = true;
    EXPECT_EQ(heston_output_len(in), 6u);
    // Five steps plus the initial row, two values each, make blocks of 12.
    EXPECT_EQ(heston_paths(in), kernel_testing::last_rows(full, 12, 2));

    in = base();
    in.horizon = 0.0;
    // The variance must stay at 0.04 and not drift towards theta, 0.05.
    const std::vector<Real> still = heston_paths(in);
    for (std::size_t i = 0; i < still.size(); i += 2) {
        EXPECT_EQ(still[i], 100.0);
        EXPECT_EQ(still[i + 1], 0.04);
    }
}

TEST(HestonPaths, ValidationInOrder) {
    struct Case {
        const char* name;
        void (*edit)(HestonInput&);
        const char* message;
    };
    // Edits with two faults pin which check comes first; the scheme case, for one, has a step that
    // would also underflow. The work and rows cases straddle the 64-bit limit: 2^62 steps on 2
    // paths need 2^64 draws, while one step fewer needs 2^64 - 4, which fits, but its rows with
    // the initial one again hold 2^64 values. The rho used is the next double above 1.
    const Case cases[] = {
        {"steps", [](HestonInput& in) { in.steps = 0; in.seed = 0; }, "steps and paths must be positive"},
        {"seed", [](HestonInput& in) { in.seed = 0; in.spot = 0.0; }, "seed must be nonzero"},
        {"spot", [](HestonInput& in) { in.spot = kNaN; in.variance = -1.0; }, "invalid initial spot"},
        {"variance", [](HestonInput& in) { in.variance = -1e-300; }, "invalid initial variance"},
        {"dividend", [](HestonInput& in) { in.dividend_yield = kNaN; }, "invalid rate"},
        {"kappa", [](HestonInput& in) { in.kappa = 0.0; in.theta = -1.0; }, "invalid kappa"},
        {"theta", [](HestonInput& in) { in.theta = -1.0; }, "invalid theta"},
        {"sigma", [](HestonInput& in) { in.sigma = kNaN; }, "invalid sigma"},
        {"rho", [](HestonInput& in) { in.rho = 1.0000000000000002; }, "invalid rho"},
        {"horizon", [](HestonInput& in) { in.horizon = -1.0; in.scheme = D::Reflection; }, "invalid horizon"},
        {"scheme", [](HestonInput& in) { in.scheme = D::PartialTruncation; in.horizon = 5e-324; },
         "unsupported Heston discretization"},
        {"work", [](HestonInput& in) { in.steps = std::size_t{1} << 62; in.paths = 2; },
         "simulation dimensions overflow"},
        {"rows", [](HestonInput& in) { in.steps = (std::size_t{1} << 62) - 1; in.paths = 2; },
         "simulation dimensions overflow"},
        {"underflow", [](HestonInput& in) { in.horizon = 5e-324; in.steps = 3; }, "time step underflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HestonInput in = base();
        c.edit(in);
        EXPECT_CORE_ERROR((void)heston_paths(in), c.message);
    }
    HestonInput in = base();
    // The bound on rho is inclusive: exactly 1 is accepted, while the next double up is refused
    // above.
    in.rho = 1.0;
    EXPECT_NO_THROW((void)heston_paths(in));
    // a subnormal step passes the underflow check (the quadratic-exponential
    // step itself then degenerates, which the spot check reports)
    in.horizon = 1e-320;
    // 1e-320 / 1000 is about 1e-323, two units of the smallest subnormal, so the step is tiny but
    // not zero.
    in.steps = 1000;
    in.paths = 1;
    try {
        (void)heston_paths(in);
    } catch (const CoreError& e) {
        // A run that finishes also passes; a CoreError with another message, such as the underflow
        // one, fails the test.
        EXPECT_EQ(e.message(), "simulated spot overflow or underflow");
    }
}

}  // namespace orvane::heston_paths_test
