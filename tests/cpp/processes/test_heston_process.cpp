/*
 * Tests HestonProcess from its inputs up to its steps: how it reads and forwards market data, its
 * drift and diffusion, and the quadratic exponential schemes in plain and martingale-corrected
 * form. Most tests build a process from a Market, whose handles they can relink or requote
 * afterwards. The steps are compared with closed formulas, with the moments and forward obtained
 * by integrating over the shocks, and with the errors expected for bad input. The last test
 * replays evolve_into against the evolver of a fixed time grid and requires the same bits and the
 * same messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/distributions/normal_distribution.hpp"
#include "core/math/time_grid.hpp"
#include "core/processes/heston_process.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "support/format.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace heston_process_test {

using process_testing::flat_handle;
using process_testing::Spot;
using process_testing::Watch;
using Scheme = HestonProcess::Discretization;

// The curves and spot a process is built on. A process made from a Market sees later changes to
// these handles, so a test can relink a curve or move the quote without building the process
// again.
struct Market {
    Market(Real r = 0.05, Real q = 0.02, Real spot = 100.0)
        : risk_free(flat_handle(r)), dividend(flat_handle(q)), s0(spot) {}
    std::shared_ptr<HestonProcess> process(Scheme scheme, Real v0, Real kappa, Real theta, Real sigma,
                                           Real rho) const {
        return HestonProcess::with_discretization(risk_free, dividend, s0.handle, scheme, v0, kappa, theta, sigma,
                                                  rho);
    }
    RelinkableHandle<YieldTermStructure> risk_free;
    RelinkableHandle<YieldTermStructure> dividend;
    Spot s0;
};

TEST(HestonProcess, ReadsTheSpotAndCurvesAtEachCall) {
    Market market;
    const auto process =
        HestonProcess::make(market.risk_free, market.dividend, market.s0.handle, 0.04, 1.5, 0.05, 0.4, -0.6);
    EXPECT_EQ(process->discretization(), Scheme::QuadraticExponentialMartingale);
    EXPECT_EQ(process->size(), 2u);
    EXPECT_EQ(process->factors(), 2u);
    EXPECT_EQ(process->initial_values(), (Array{100.0, 0.04}));
    market.s0.quote->set_value(90.0);
    EXPECT_EQ(process->initial_values(), (Array{90.0, 0.04}));
    EXPECT_NEAR(process->time(Date(1, Month::January, 2027)), 1.0, 1e-15);

    // The inputs are emptied one at a time, so each error can be traced to its handle. The spot
    // goes first and breaks initial_values; time fails only through the risk-free curve, as the
    // dividend curve stays linked.
    market.s0.handle.link_to(nullptr);
    EXPECT_CORE_ERROR((void)process->initial_values(), "empty Handle cannot be dereferenced");
    market.risk_free.link_to(nullptr);
    EXPECT_CORE_ERROR((void)process->time(process_testing::kToday), "empty Handle cannot be dereferenced");
    EXPECT_CORE_ERROR((void)process->drift(0.0, Array{100.0, 0.04}), "empty Handle cannot be dereferenced");
}

TEST(HestonProcess, ForwardsEachInputChangeOnce) {
    Market market;
    const auto process = market.process(Scheme::QuadraticExponential, 0.04, 1.5, 0.05, 0.4, -0.6);
    // The count is cumulative, so the expected 1, 2, 3 catches a change that is lost as well as
    // one that is forwarded twice, for a quote move and for a relinked curve alike.
    const Watch watch(process->observable());
    market.s0.quote->set_value(101.0);
    EXPECT_EQ(watch.count(), 1);
    market.risk_free.link_to(process_testing::flat_curve(0.03));
    EXPECT_EQ(watch.count(), 2);
    market.dividend.link_to(process_testing::flat_curve(0.01));
    EXPECT_EQ(watch.count(), 3);
}

TEST(HestonProcess, DriftAndDiffusionTruncateTheVariance) {
    const Market market(0.05, 0.02);
    const Real kappa = 1.5, theta = 0.05, sigma = 0.4, rho = -0.6;
    const auto process = market.process(Scheme::QuadraticExponential, 0.04, kappa, theta, sigma, rho);
    struct Case {
        Real v;
        Real drift_vol;      // vol used by the drift
        Real diffusion_vol;  // vol used by the diffusion
    };
    // Drift and diffusion truncate differently: at or below zero variance the drift uses a
    // volatility of 0, the diffusion a floor of 1e-8. The floor keeps the covariance entries above
    // zero, so the correlation check below never divides by zero. At v = -0.01 the variance drift
    // is 1.5 * 0.05 = 0.075; without truncation it would be 0.09.
    const Case cases[] = {{0.09, 0.3, 0.3}, {0.0, 0.0, 1e-8}, {-0.01, 0.0, 1e-8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "v " << c.v);
        const Array x{100.0, c.v};
        const Array drift = process->drift(0.5, x);
        // flat continuous curves: the instantaneous forwards are the rates
        EXPECT_NEAR(drift[0], 0.05 - 0.02 - 0.5 * c.drift_vol * c.drift_vol, 1e-12);
        EXPECT_DOUBLE_EQ(drift[1], kappa * (theta - c.drift_vol * c.drift_vol));

        const Matrix d = process->diffusion(0.5, x);
        EXPECT_DOUBLE_EQ(d(0, 0), c.diffusion_vol);
        EXPECT_EQ(d(0, 1), 0.0);
        // The second row splits the variance shock into a part shared with the spot and an
        // independent rest. For v = 0.09 the entries are -0.6 * 0.4 * 0.3 = -0.072 and 0.4 * 0.3 *
        // 0.8 = 0.096, whose squares add up to 0.12^2, the full (sigma * vol)^2.
        EXPECT_DOUBLE_EQ(d(1, 0), rho * sigma * c.diffusion_vol);
        EXPECT_DOUBLE_EQ(d(1, 1), sigma * c.diffusion_vol * std::sqrt(1.0 - rho * rho));

        // the default covariance is D * transpose(D) * dt, entry by entry
        const Real dt = 0.25;
        const Matrix cov = process->covariance(0.5, x, dt);
        for (std::size_t i = 0; i < 2; ++i)
            for (std::size_t j = 0; j < 2; ++j) {
                const Real expected = (d(i, 0) * d(j, 0) + d(i, 1) * d(j, 1)) * dt;
                EXPECT_DOUBLE_EQ(cov(i, j), expected) << i << "," << j;
            }
        // the correlation of the two factors is rho whatever the variance
        EXPECT_NEAR(cov(0, 1) / std::sqrt(cov(0, 0) * cov(1, 1)), rho, 1e-12);
    }
    // apply takes a log increment for the spot and a plain increment for the variance, here giving
    // about 110 and 0.03. The expected values repeat the same arithmetic because the arrays are
    // compared exactly.
    EXPECT_EQ(process->apply(Array{100.0, 0.04}, Array{std::log(1.1), -0.01}),
              (Array{100.0 * std::exp(std::log(1.1)), 0.04 + -0.01}));
}

TEST(HestonProcess, EvolveSupportsOnlyTheQuadraticExponentialSchemes) {
    const Market market;
    const Scheme unsupported[] = {Scheme::PartialTruncation,
                                  Scheme::FullTruncation,
                                  Scheme::Reflection,
                                  Scheme::NonCentralChiSquareVariance,
                                  Scheme::BroadieKayaExactSchemeLobatto,
                                  Scheme::BroadieKayaExactSchemeLaguerre,
                                  Scheme::BroadieKayaExactSchemeTrapezoidal};
    for (const Scheme scheme : unsupported) {
        // The expected message is assembled from the formatted scheme name. A wrong name would
        // then appear on both sides and still match, which is why one name is also compared with a
        // literal after the loop.
        const std::string name = fmt("{}", scheme);
        SCOPED_TRACE(name);
        const auto process = market.process(scheme, 0.04, 1.5, 0.05, 0.4, -0.6);
        EXPECT_CORE_ERROR((void)process->evolve(0.0, Array{100.0, 0.04}, 0.1, Array{0.0, 0.0}),
                          "HestonProcess::evolve: discretization " + name +
                              " is not supported; only QuadraticExponential and QuadraticExponentialMartingale "
                              "are supported");
    }
    EXPECT_EQ(fmt("{}", Scheme::PartialTruncation), "PartialTruncation");
    for (const Scheme scheme : {Scheme::QuadraticExponential, Scheme::QuadraticExponentialMartingale}) {
        const auto process = market.process(scheme, 0.04, 1.5, 0.05, 0.4, -0.6);
        const Array next = process->evolve(0.0, Array{100.0, 0.04}, 0.1, Array{0.3, -0.2});
        EXPECT_TRUE(std::isfinite(next[0]) && next[0] > 0.0);
        // Zero is a legal result: the exponential branch puts a positive probability on a variance
        // of exactly 0. The spot must stay strictly positive.
        EXPECT_GE(next[1], 0.0);
    }
}

TEST(HestonProcess, UncorrelatedQuadraticExponentialStepMatchesTheCentralScheme) {
    // rho = 0 and the plain scheme: k0 = 0, k1 = k2 = -dt/4, k3 = k4 = dt/2,
    // so ln(S'/S) = dt mu - dt/4 (v + v') + sqrt(dt/2 (v + v')) z_s.
    const Market market(0.05, 0.02);
    const auto process = market.process(Scheme::QuadraticExponential, 0.04, 1.5, 0.05, 0.4, 0.0);
    const Real dt = 0.1, v = 0.04;
    for (const Real zs : {-1.3, 0.0, 0.8}) {
        for (const Real zv : {-2.0, 0.1, 1.7}) {
            SCOPED_TRACE(::testing::Message() << "z " << zs << ", " << zv);
            // The variance shock reaches the spot only through the new variance, so taking v_next
            // from the result tests the spot formula alone, whichever branch drew it. For v_next =
            // 0.04 and zs = 0 the log step is 0.003 - 0.002 = 0.001.
            const Array next = process->evolve(0.0, Array{100.0, v}, dt, Array{zs, zv});
            const Real v_next = next[1];
            const Real mu = 0.05 - 0.02;
            const Real log_step = dt * mu - 0.25 * dt * (v + v_next) + std::sqrt(0.5 * dt * (v + v_next)) * zs;
            EXPECT_NEAR(std::log(next[0] / 100.0), log_step, 1e-13);
        }
    }
}

// The quadratic branch matches the mean and variance of the exact variance
// transition: integrate a (b + z)^2 against the normal density.
TEST(HestonProcess, QuadraticBranchMatchesTheFirstTwoVarianceMoments) {
    const Market market;
    const Real v = 0.04, kappa = 1.5, theta = 0.05, sigma = 0.4, dt = 0.25;
    const auto process = market.process(Scheme::QuadraticExponential, v, kappa, theta, sigma, -0.7);
    // ex is the share of the initial gap to theta that is left after dt, about 0.687 here. The
    // mean and variance below are those of the exact square-root transition, which the scheme is
    // built to match.
    const Real ex = std::exp(-kappa * dt);
    const Real mean = theta + (v - theta) * ex;
    const Real var = v * sigma * sigma * ex / kappa * (1.0 - ex) +
                     theta * sigma * sigma / (2.0 * kappa) * (1.0 - ex) * (1.0 - ex);
    // The ratio is psi, about 0.63 here. From 1.5 upwards the step would take the exponential
    // branch, and the test would no longer cover the quadratic one.
    ASSERT_LT(var / (mean * mean), 1.5);
    // Simpson's rule on [-12, 12]
    const int n = 24000;
    const Real h = 24.0 / n;
    Real m1 = 0.0, m2 = 0.0;
    for (int i = 0; i <= n; ++i) {
        const Real z = -12.0 + i * h;
        // Simpson weights run 1, 4, 2, 4, ..., 4, 1, which needs an even n. The common factor h /
        // 3 is applied once after the loop.
        const Real w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        // The spot shock is fixed at 0 because only the new variance is integrated, and that
        // depends on the second shock alone.
        const Real vp = process->evolve(0.0, Array{100.0, v}, dt, Array{0.0, z})[1];
        const Real density = std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI);
        m1 += w * vp * density;
        m2 += w * vp * vp * density;
    }
    m1 *= h / 3.0;
    m2 *= h / 3.0;
    EXPECT_NEAR(m1, mean, 1e-12);
    EXPECT_NEAR(m2 - m1 * m1, var, 1e-12);
}

TEST(HestonProcess, PsiOfExactlyOneAndAHalfTakesTheExponentialBranch) {
    // kappa dt = 1024 makes exp(-kappa dt) exactly 0, so m = theta and
    // psi = sigma^2 / (2 kappa theta) = 2304 / 1536 = 1.5 without rounding;
    // then p = 0.2 and beta = (1 - p) / theta.
    const Market market;
    const Real kappa = 1024.0, theta = 0.75, sigma = 48.0;
    // p = (psi - 1) / (psi + 1) = 0.5 / 2.5 is the probability that the new variance is zero; beta
    // is the decay rate of the exponential tail above it.
    const Real p = 0.2, beta = 0.8 / 0.75;
    // The martingale correction changes only the spot, so both schemes must draw the same
    // variance. With rho = 0 and dt = 1 its A is -0.25 + 0.5 * 0.5 = 0, below beta, so the
    // correction does not fail.
    for (const Scheme scheme : {Scheme::QuadraticExponential, Scheme::QuadraticExponentialMartingale}) {
        SCOPED_TRACE(fmt("{}", scheme));
        const auto process = market.process(scheme, 0.04, kappa, theta, sigma, 0.0);
        // Phi(-1.5) = 0.067 <= p: exactly zero (the quadratic branch would give a (b - 1.5)^2 = 0.1875)
        EXPECT_EQ(process->evolve(0.0, Array{100.0, 0.04}, 1.0, Array{0.0, -1.5})[1], 0.0);
        // Phi(-0.85) is about 0.198, just under p, so this shock tests the edge of the mass at
        // zero from below.
        EXPECT_EQ(process->evolve(0.0, Array{100.0, 0.04}, 1.0, Array{0.0, -0.85})[1], 0.0);
        // Above p the exponential tail is inverted: u is about 0.841, so the variance is ln(0.8 /
        // 0.159) / 1.067, about 1.52.
        const Real u = CumulativeNormalDistribution().value(1.0);
        EXPECT_NEAR(process->evolve(0.0, Array{100.0, 0.04}, 1.0, Array{0.0, 1.0})[1],
                    std::log((1.0 - p) / (1.0 - u)) / beta, 1e-14);
    }
    // just below 1.5 the quadratic branch draws a positive variance for the same shock
    const auto quadratic = market.process(Scheme::QuadraticExponential, 0.04, kappa, theta, 47.99, 0.0);
    EXPECT_GT(quadratic->evolve(0.0, Array{100.0, 0.04}, 1.0, Array{0.0, -1.5})[1], 0.0);
}

// The correction needs the expectation of exp(A v') over the new variance v', which is finite only
// while A stays below 1/(2a) in the quadratic branch or beta in the exponential one. The plain
// scheme never forms that expectation, so the same inputs must still step.
TEST(HestonProcess, MartingaleCorrectionFailsWhereThePlainSchemeSucceeds) {
    const Market market;
    struct Case {
        const char* branch;
        Real v, kappa, theta, sigma, rho, dt;
        const char* error;
    };
    // A is k2 + k4 / 2, and a high rho with a long step makes it large. In the first case k2 = 10
    // * (0.9 - 0.5) + 0.9 = 4.9 and k4 = 10 * (1 - 0.81) = 1.9, so A = 4.9 + 0.95 = 5.85.
    const Case cases[] = {
        // psi = 0.5: A = 5.85 against 1/(2a) = 3.73
        {"quadratic", 1.0, 1.0, 1.0, 1.0, 0.9, 20.0,
         "HestonProcess::evolve QEM martingale correction: illegal value (A >= 1/(2a))"},
        // psi = 2: A = 3.375 against beta = 2.67
        {"exponential", 0.25, 1.0, 0.25, 1.0, 0.9, 10.0,
         "HestonProcess::evolve QEM martingale correction: illegal value (A >= beta)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.branch);
        const auto corrected =
            market.process(Scheme::QuadraticExponentialMartingale, c.v, c.kappa, c.theta, c.sigma, c.rho);
        EXPECT_CORE_ERROR((void)corrected->evolve(0.0, Array{100.0, c.v}, c.dt, Array{0.1, 0.2}), c.error);
        const auto plain = market.process(Scheme::QuadraticExponential, c.v, c.kappa, c.theta, c.sigma, c.rho);
        EXPECT_NO_THROW((void)plain->evolve(0.0, Array{100.0, c.v}, c.dt, Array{0.1, 0.2}));
    }
}

TEST(HestonProcess, MartingaleCorrectionKeepsTheForwardInExpectation) {
    // E[S'] = S exp((r - q) dt) under the corrected scheme: Simpson's rule
    // over both shocks. The exponential branch has a kink where Phi(z_v) = p,
    // which costs the rule its high order there.
    const Market market(0.05, 0.02);
    const Real v = 0.04, dt = 0.5;
    struct Case {
        const char* branch;
        Real sigma;
        Real tolerance;
    };
    // Only sigma selects the branch: psi is about 0.50 for sigma = 0.3 and about 1.98 for 0.6, one
    // on each side of 1.5.
    const Case cases[] = {{"quadratic", 0.3, 1e-10}, {"exponential", 0.6, 1e-4}};
    const int n = 800;
    const Real h = 16.0 / n;
    // The factor h / 3 is part of each weight, so the product of two weights is complete for the
    // double integral. The range of 8 standard deviations either way leaves out a negligible tail.
    auto weight = [&](int i) { return ((i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0)) * h / 3.0; };
    auto density = [](Real z) { return std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.branch);
        const auto process = market.process(Scheme::QuadraticExponentialMartingale, v, 1.5, 0.05, c.sigma, -0.7);
        Real expected_spot = 0.0;
        for (int i = 0; i <= n; ++i) {
            const Real zs = -8.0 + i * h;
            for (int j = 0; j <= n; ++j) {
                const Real zv = -8.0 + j * h;
                expected_spot += weight(i) * weight(j) * density(zs) * density(zv) *
                                 process->evolve(0.0, Array{100.0, v}, dt, Array{zs, zv})[0];
            }
        }
        // The expected forward is 100 * exp(0.015), about 101.51. The variance shock also moves
        // the spot here because rho is not zero, so both shocks have to be integrated.
        EXPECT_NEAR(expected_spot, 100.0 * std::exp(0.03 * dt), c.tolerance);
    }
}

TEST(HestonProcess, ShortArraysAreFatalNotUndefined) {
    const Market market;
    const auto process = market.process(Scheme::QuadraticExponential, 0.04, 1.5, 0.05, 0.4, -0.6);
    // Each call below shortens exactly one argument and keeps the others at two entries, so the
    // message must name that argument: state, increment, shock or result buffer.
    const Array one{100.0};
    const Array two{100.0, 0.04};
    EXPECT_FATAL((void)process->drift(0.0, one), "HestonProcess state needs 2 entries, got 1");
    EXPECT_FATAL((void)process->diffusion(0.0, one), "HestonProcess state needs 2 entries, got 1");
    EXPECT_FATAL((void)process->apply(two, one), "HestonProcess increment needs 2 entries, got 1");
    EXPECT_FATAL((void)process->evolve(0.0, one, 0.1, two), "HestonProcess state needs 2 entries, got 1");
    EXPECT_FATAL((void)process->evolve(0.0, two, 0.1, one), "HestonProcess shock needs 2 entries, got 1");
    Array out = Array::with_size(1);
    EXPECT_FATAL(process->evolve_into(0.0, two.data(), 0.1, two.data(), out.data()),
                 "HestonProcess result buffer needs 2 entries, got 1");
}

TEST(HestonProcess, EvolveReadsTheCurvesWithoutExtrapolation) {
    const Market market;
    // The step starts at time 0, inside the curves, so it is its end 200 years out that has to
    // raise the error.
    const auto process = market.process(Scheme::QuadraticExponential, 0.04, 1.5, 0.05, 0.4, -0.6);
    // the flat curves end in 2199, 174 years out
    EXPECT_THROW((void)process->evolve(0.0, Array{100.0, 0.04}, 200.0, Array{0.0, 0.0}), CoreError);
}

// ---- steps over a fixed grid ----

// Each step of the evolver equals evolve_into, bit for bit, along paths whose
// shocks reach both variance branches; a failing step fails with the same
// message after the same earlier steps. Returns the message of a failing
// path, if any.
std::string expect_evolver_follows_evolve(const HestonProcess& process, const TimeGrid& grid) {
    std::string failure;
    const auto times = grid.times();
    const auto dt = grid.steps();
    // Building the evolver is outside the try blocks below, so it must succeed even for an
    // unsupported scheme or a grid that runs past the curves. Such errors have to wait for the
    // step they belong to, or they would escape this function instead of being compared with those
    // of evolve_into.
    const auto evolver = process.grid_evolver(times, dt);
    EXPECT_EQ(evolver->steps(), dt.size());
    // One evolver serves all six paths and each path starts again from the same state, so anything
    // it kept from an earlier path would show up as a difference.
    for (std::size_t p = 0; p < 6; ++p) {
        SCOPED_TRACE(::testing::Message() << "path " << p);
        Real expected[2] = {100.0, 0.04};
        Real state[2] = {100.0, 0.04};
        for (std::size_t i = 0; i < dt.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "step " << i);
            // The shocks are a fixed function of step and path, hence repeatable: step 2 of path 1
            // has w = 17. The amplitudes 2.2 and 2.6 reach far enough into the tails for both
            // variance branches.
            const Real w = static_cast<Real>(i * 7 + p * 3);
            const Real dw[2] = {2.2 * std::sin(w), 2.6 * std::cos(1.3 * w)};
            std::string expected_error;
            std::string error;
            try {
                // Input and output share a buffer here and in the evolver's step, so both must
                // read the old state before they overwrite it.
                process.evolve_into(times[i], expected, dt[i], dw, expected);
            } catch (const CoreError& e) {
                expected_error = e.message();
            }
            try {
                evolver->evolve_step(i, state, dw, state);
            } catch (const CoreError& e) {
                error = e.message();
            }
            // The errors are caught separately and compared as text, so a step that fails on one
            // side only is reported too.
            EXPECT_EQ(error, expected_error);
            // After a failure there is no agreed state to continue from, so the path ends here.
            // The next path still runs, and if it fails as well its message replaces this one.
            if (!expected_error.empty()) {
                failure = expected_error;
                break;
            }
            EXPECT_EQ(state[0], expected[0]);
            EXPECT_EQ(state[1], expected[1]);
        }
    }
    return failure;
}

TEST(HestonProcess, GridEvolverFollowsEvolveBitForBit) {
    const Date today = process_testing::kToday;
    // The nodes lie at 0, 91, 365 and 1095 days, so the curves end at 1095 / 365 = 3 years. The
    // sloped yields make the forward rates differ from step to step, which the flat curves cannot
    // do.
    const auto zero_curve = [&](std::vector<Real> yields) {
        return InterpolatedZeroCurve<Linear>::with_compounding({today, today + 91, today + 365, today + 1095},
                                                               std::move(yields), Actual365Fixed::make(),
                                                               std::nullopt, Compounding::Continuous,
                                                               Frequency::Annual);
    };
    Market flat;
    Market curved;
    curved.risk_free.link_to(zero_curve({0.01, 0.02, 0.035, 0.05}));
    curved.dividend.link_to(zero_curve({0.03, 0.01, 0.0, -0.01}));
    const TimeGrid uniform(2.0, 16);
    // Its last time, 2.5, is still inside the three years of the zero curves.
    const TimeGrid uneven = TimeGrid::with_mandatory_times(std::vector<Real>{0.1, 0.37, 0.5, 2.5}, 11);
    // the zero curves end after three years: the last steps of this grid fail
    const TimeGrid past_the_curves(4.0, 8);
    // Steps of 20 years repeat the setting in which the quadratic branch has A = 5.85 against a
    // limit of 3.73, so the correction fails.
    const TimeGrid long_steps(40.0, 2);
    struct Case {
        const char* name;
        // The cases point to the markets and grids above, which must therefore stay alive until
        // the loop ends.
        const Market* market;
        Scheme scheme;
        Real kappa, theta, sigma, rho;
        const TimeGrid* grid;
        const char* failure;  // a prefix of the message some path ends with
    };
    // Over long steps psi tends to sigma^2 / (2 kappa theta): 0.16 / 0.15, about 1.07, for the
    // mild parameters and 1.44 / 0.04 = 36 for the wild ones, which push the paths into the
    // exponential branch.
    const Case cases[] = {
        {"QE, mild", &flat, Scheme::QuadraticExponential, 1.5, 0.05, 0.4, -0.6, &uniform, ""},
        {"QEM, mild", &flat, Scheme::QuadraticExponentialMartingale, 1.5, 0.05, 0.4, -0.6, &uneven, ""},
        {"QE, wild, zero curves", &curved, Scheme::QuadraticExponential, 0.5, 0.04, 1.2, 0.5, &uneven, ""},
        {"QEM, wild, zero curves", &curved, Scheme::QuadraticExponentialMartingale, 0.5, 0.04, 1.2, -0.3, &uniform, ""},
        {"QEM, failing correction", &flat, Scheme::QuadraticExponentialMartingale, 1.0, 1.0, 1.0, 0.9,
         &long_steps, "HestonProcess::evolve QEM martingale correction"},
        {"QE, past the curves", &curved, Scheme::QuadraticExponential, 1.5, 0.05, 0.4, -0.6, &past_the_curves,
         "time ("},
        {"unsupported scheme", &flat, Scheme::FullTruncation, 1.5, 0.05, 0.4, -0.6, &uniform,
         "HestonProcess::evolve: discretization FullTruncation is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto process = c.market->process(c.scheme, 0.04, c.kappa, c.theta, c.sigma, c.rho);
        const std::string failure = expect_evolver_follows_evolve(*process, *c.grid);
        // rfind from position 0 can match only at the start, so this is a prefix test. An empty
        // prefix matches any message, so the next check is needed to catch a failure where none is
        // expected.
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
        EXPECT_EQ(failure.empty(), *c.failure == '\0') << failure;
    }
}

}  // namespace heston_process_test
}  // namespace orvane
