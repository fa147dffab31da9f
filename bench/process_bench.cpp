// ns per evolve step of the stochastic processes on their Monte Carlo hot
// path, each beside the same step with the same shocks written on plain
// doubles with the C++ standard library (std::exp, std::sqrt, no process
// object), so that the ratio is the cost of the process layer: virtual calls,
// input checks, handle dereferences and curve/volatility queries per step.
//
// Every row steps 252-step paths over one year (dt = 1/252, read from a time
// grid at each step on both sides, so that neither can hoist the step's
// exponentials out of the loop), restarting from the initial state after each
// path; shocks are drawn once up front. The plain side reads constant r and q
// where the processes query their curves. Beside
// the times: the mean terminal value of both sides (they must agree) and the
// heap allocations per step (expected 0).
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/math/array.hpp"
#include "core/patterns/handle.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/processes/heston_process.hpp"
#include "core/processes/ornstein_uhlenbeck_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

constexpr int kSteps = 252;
constexpr double kDt = 1.0 / kSteps;
constexpr long kPaths = 400;
constexpr long kCalls = kPaths * kSteps;

// The time grid's steps, all 1/252.
const std::vector<double> kGrid(kSteps, kDt);

std::vector<double> normal_draws(std::size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal;
    std::vector<double> z(n);
    for (double& x : z) x = normal(rng);
    return z;
}

void report(const char* what, Timing t, double mean_terminal) {
    std::printf("  %-52s %8.1f ns  %5.2f alloc/step  mean terminal %.12g\n", what, t.ns, t.allocations,
                mean_terminal);
}

// Steps kPaths paths of kSteps steps: step(k, t0, dt) returns the new state's
// first component and keeps the state itself; restart() resets it. Returns
// the timing and the mean terminal value.
template <class Step, class Restart>
std::pair<Timing, double> run_paths(Step&& step, Restart&& restart) {
    double terminal_sum = 0.0;
    auto call = [&](long k) {
        const long i = k % kSteps;
        if (i == 0) restart();
        const double value = step(k, static_cast<double>(i) * kDt, kGrid[static_cast<std::size_t>(i)]);
        if (i == kSteps - 1) terminal_sum += value;
        return value;
    };
    const Timing timing = time_calls(call, kCalls);
    terminal_sum = 0.0;
    for (long k = 0; k < kCalls; ++k) (void)call(k);
    return {timing, terminal_sum / kPaths};
}

std::shared_ptr<YieldTermStructure> flat(double rate) {
    return FlatForward::with_rate(Date(1, Month::January, 2026), rate, Actual365Fixed::make(),
                                  Compounding::Continuous, Frequency::Annual);
}

void black_scholes() {
    const double r = 0.05, q = 0.02, sigma = 0.2, s0 = 100.0;
    const Date today(1, Month::January, 2026);
    const auto process = GeneralizedBlackScholesProcess::make(
        Handle<Quote>(SimpleQuote::make(s0)), Handle<YieldTermStructure>(flat(q)), Handle<YieldTermStructure>(flat(r)),
        Handle<BlackVolTermStructure>(BlackConstantVol::make(today, std::nullopt, sigma, Actual365Fixed::make())));
    const StochasticProcess1D& p = *process;
    const auto z = normal_draws(kCalls, 5);
    std::printf("Black-Scholes (flat r = 5%%, q = 2%%, constant sigma = 0.2, s0 = 100), exact step\n");

    double x = s0;
    auto [t1, m1] = run_paths([&](long k, double t0, double dt) { return x = p.evolve(t0, x, dt, z[k]); },
                              [&] { x = s0; });
    report("GeneralizedBlackScholesProcess::evolve", t1, m1);

    double y = s0;
    auto [t2, m2] = run_paths(
        [&](long k, double, double dt) {
            const double v = sigma * sigma * dt;
            return y = y * std::exp(z[k] * std::sqrt(v) + (dt * (r - q) - 0.5 * v));
        },
        [&] { y = s0; });
    report("plain doubles, std::exp + std::sqrt", t2, m2);
    std::printf("  ratio %.2f\n", t1.ns / t2.ns);
}

void ornstein_uhlenbeck() {
    const double a = 0.8, sigma = 0.02, x0 = 0.03, level = 0.05;
    const auto process = OrnsteinUhlenbeckProcess::make(a, sigma, x0, level);
    const StochasticProcess1D& p = *process;
    const auto z = normal_draws(kCalls, 7);
    std::printf("Ornstein-Uhlenbeck (a = 0.8, sigma = 0.02, x0 = 0.03, level = 0.05), exact step\n");

    double x = x0;
    auto [t1, m1] =
        run_paths([&](long k, double t0, double dt) { return x = p.evolve(t0, x, dt, z[k]); }, [&] { x = x0; });
    report("OrnsteinUhlenbeckProcess::evolve", t1, m1);

    double y = x0;
    auto [t2, m2] = run_paths(
        [&](long k, double, double dt) {
            const double mean = level + (y - level) * std::exp(-a * dt);
            const double variance = sigma * (sigma * 0.5) / a * (1.0 - std::exp(dt * (-2.0 * a)));
            return y = mean + std::sqrt(variance) * z[k];
        },
        [&] { y = x0; });
    report("plain doubles, std::exp + std::sqrt", t2, m2);
    std::printf("  ratio %.2f\n", t1.ns / t2.ns);
}

// The quadratic-exponential martingale step on plain doubles.
double heston_qem_plain(double& s, double& v, double r, double q, double kappa, double theta, double sigma,
                        double rho, double dt, double zs, double zv) {
    const double sigma2 = sigma * sigma;
    const double ex = std::exp(-kappa * dt);
    const double m = theta + (v - theta) * ex;
    const double s2 =
        (1.0 - ex) * (ex * sigma2 * v / kappa) + (1.0 - ex) * (1.0 - ex) * theta * sigma2 / (2.0 * kappa);
    const double psi = s2 / (m * m);
    const double k1 = 0.5 * dt * (kappa * rho / sigma - 0.5) - rho / sigma;
    const double k2 = 0.5 * dt * (kappa * rho / sigma - 0.5) + rho / sigma;
    const double k3 = 0.5 * dt * (1.0 - rho * rho);
    const double k4 = k3;
    const double big_a = k2 + 0.5 * k4;
    double k0, v_next;
    if (psi < 1.5) {
        const double b2 = 2.0 / psi - 1.0 + std::sqrt(2.0 / psi * (2.0 / psi - 1.0));
        const double a = m / (1.0 + b2);
        k0 = 0.5 * std::log(1.0 - 2.0 * big_a * a) - big_a * b2 * a / (1.0 - 2.0 * big_a * a) - (k1 + 0.5 * k3) * v;
        const double b_plus_z = std::sqrt(b2) + zv;
        v_next = a * (b_plus_z * b_plus_z);
    } else {
        const double u = 0.5 * std::erfc(-zv / std::sqrt(2.0));
        const double p = (psi - 1.0) / (psi + 1.0);
        const double beta = (1.0 - p) / m;
        k0 = -std::log(p + beta * (1.0 - p) / (beta - big_a)) - (k1 + 0.5 * k3) * v;
        v_next = u <= p ? 0.0 : std::log((1.0 - p) / (1.0 - u)) / beta;
    }
    s = s * std::exp(k2 * v_next + (k0 + dt * (r - q) + k1 * v) + zs * std::sqrt(k4 * v_next + k3 * v));
    v = v_next;
    return s;
}

void heston() {
    const double r = 0.05, q = 0.02, s0 = 100.0, v0 = 0.04, kappa = 1.5, theta = 0.04, sigma = 0.5, rho = -0.7;
    const Handle<YieldTermStructure> risk_free(flat(r));
    const Handle<YieldTermStructure> dividend(flat(q));
    const Handle<Quote> spot(SimpleQuote::make(s0));
    const auto process = HestonProcess::make(risk_free, dividend, spot, v0, kappa, theta, sigma, rho);
    const StochasticProcess& p = *process;
    const auto z = normal_draws(2 * kCalls, 11);
    std::printf("Heston, QE martingale (s0 = 100, v0 = theta = 0.04, kappa = 1.5, sigma = 0.5, rho = -0.7), "
                "flat r = 5%%, q = 2%%\n");

    double state[2] = {s0, v0};
    auto [t1, m1] = run_paths(
        [&](long k, double t0, double dt) {
            p.evolve_into(t0, state, dt, std::span<const double>(&z[2 * k], 2), state);
            return state[0];
        },
        [&] { state[0] = s0, state[1] = v0; });
    report("HestonProcess::evolve_into (caller's buffer)", t1, m1);

    Array x{s0, v0};
    Array dw{0.0, 0.0};
    auto [t3, m3] = run_paths(
        [&](long k, double t0, double dt) {
            dw[0] = z[2 * k], dw[1] = z[2 * k + 1];
            x = p.evolve(t0, x, dt, dw);
            return x[0];
        },
        [&] { x = Array{s0, v0}; });
    report("HestonProcess::evolve (fresh Array per step)", t3, m3);

    double s = s0, v = v0;
    auto [t2, m2] = run_paths(
        [&](long k, double, double dt) {
            return heston_qem_plain(s, v, r, q, kappa, theta, sigma, rho, dt, z[2 * k], z[2 * k + 1]);
        },
        [&] { s = s0, v = v0; });
    report("plain doubles, std::exp/sqrt/log/erfc", t2, m2);
    std::printf("  ratio %.2f (evolve_into / plain)\n", t1.ns / t2.ns);
}

}  // namespace

int main() {
    std::printf("Process evolve steps, %ld paths x %d steps, best of 5\n", kPaths, kSteps);
    black_scholes();
    ornstein_uhlenbeck();
    heston();
    return 0;
}
