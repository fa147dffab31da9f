// The Monte Carlo framework on its two reference runs, each with its value
// beside its time:
//
// 1. A pseudo-random European call on a Black-Scholes process, 100,000 paths
//    x 100 steps (spot 100, strike 105, r 5%, q 2%, sigma 20%, one year):
//    ns per path step of the framework (PathGenerator over MT19937 + inverse
//    normal, the process's exact lognormal step reading its curves and its
//    volatility at every step, MonteCarloModel into GeneralStatistics), beside
//    the same exact GBM steps and payoff average written with the C++
//    standard library (std::mt19937, std::normal_distribution, std::exp) on
//    constant r, q and sigma. The schemes agree (exact lognormal steps of the
//    same size); the normal draws differ: the inverse cumulative normal of one
//    MT19937 uniform here, the standard library's polar method there. A third
//    row feeds the framework's normals to the plain-double steps, to split
//    the gap into random numbers and process layer, and a fourth runs the
//    framework on a bare exact-GBM process with constant parameters (the
//    plain steps behind the process interface), to show the framework's own
//    cost apart from the Black-Scholes process's curve and volatility
//    queries. A second framework row tabulates the process's steps for the
//    grid first, as the engines do within a calculation (the same paths, bit
//    for bit).
// 2. Calibrate-plus-price of the Longstaff-Schwartz pricer for an American
//    put (spot 36, strike 40, r 6%, sigma 20%, one year; 100,000 calibration
//    and 100,000 pricing paths x 50 steps, cubic monomial basis in S/K), each
//    phase timed on its own, both path sets with tabulated steps as in the
//    American engine; the finite-difference value is 4.478.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/montecarlo/longstaff_schwartz_path_pricer.hpp"
#include "core/methods/montecarlo/lsm_basis_system.hpp"
#include "core/methods/montecarlo/mc_simulation.hpp"
#include "core/methods/montecarlo/monte_carlo_model.hpp"
#include "core/methods/montecarlo/path_generator.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

const Date kToday(1, Month::January, 2026);

Handle<YieldTermStructure> flat(Real rate) {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(kToday, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
}

std::shared_ptr<GeneralizedBlackScholesProcess> black_scholes(Real spot, Real r, Real q, Real sigma) {
    return GeneralizedBlackScholesProcess::make(
        Handle<Quote>(SimpleQuote::make(spot)), flat(q), flat(r),
        Handle<BlackVolTermStructure>(BlackConstantVol::make(kToday, std::nullopt, sigma, Actual365Fixed::make())));
}

// exp((r - q - sigma^2/2) dt + sigma sqrt(dt) dw) on constants: the plain
// step behind the process interface.
class ConstantGbm final : public StochasticProcess1D {
public:
    ConstantGbm(Real x0, Real r, Real q, Real sigma) : x0_(x0), r_(r), q_(q), sigma_(sigma) {}
    [[nodiscard]] const Observable& observable() const override { return observable_; }
    [[nodiscard]] Real x0() const override { return x0_; }
    [[nodiscard]] Real drift(Real, Real) const override { return r_ - q_ - 0.5 * sigma_ * sigma_; }
    [[nodiscard]] Real diffusion(Real, Real) const override { return sigma_; }
    [[nodiscard]] Real expectation(Real, Real x0, Real dt) const override { return x0 * std::exp((r_ - q_) * dt); }
    [[nodiscard]] Real std_deviation(Real, Real, Real dt) const override { return sigma_ * std::sqrt(dt); }
    [[nodiscard]] Real variance(Real, Real, Real dt) const override { return sigma_ * sigma_ * dt; }
    [[nodiscard]] Real evolve(Real, Real x0, Real dt, Real dw) const override {
        return x0 * std::exp((r_ - q_ - 0.5 * sigma_ * sigma_) * dt + sigma_ * std::sqrt(dt) * dw);
    }

private:
    Observable observable_;
    Real x0_, r_, q_, sigma_;
};

class CallPricer final : public PathPricer<Path> {
public:
    CallPricer(Real strike, Real discount) : strike_(strike), discount_(discount) {}
    [[nodiscard]] Real price(const Path& path) const override {
        return discount_ * std::max(path.back() - strike_, 0.0);
    }

private:
    Real strike_;
    Real discount_;
};

class AmericanPut final : public EarlyExercisePathPricer<Path> {
public:
    explicit AmericanPut(Real strike) : strike_(strike) {}
    [[nodiscard]] Real value(const Path& path, std::size_t t) const override {
        return std::max(strike_ - path[t], 0.0);
    }
    [[nodiscard]] Real state(const Path& path, std::size_t t) const override { return path[t] / strike_; }
    [[nodiscard]] std::vector<basis_function> basis_system() const override {
        return LsmBasisSystem::path_basis_system(3, LsmPolynomialType::Monomial);
    }

private:
    Real strike_;
};

using Generator = PathGenerator<PseudoRandom::rsg_type>;

void european() {
    constexpr std::size_t kPaths = 100'000;
    constexpr std::size_t kSteps = 100;
    constexpr double kStepsTotal = static_cast<double>(kPaths) * kSteps;
    constexpr Real S = 100.0, K = 105.0, r = 0.05, q = 0.02, sigma = 0.2, T = 1.0;
    const Real discount = std::exp(-r * T);
    const Real exact = BlackCalculator(OptionType::Call, K, S * std::exp((r - q) * T), sigma * std::sqrt(T), discount)
                           .value();

    const auto process = black_scholes(S, r, q, sigma);
    const auto pricer = std::make_shared<CallPricer>(K, discount);
    const TimeGrid grid(T, kSteps);
    double framework_value = 0.0;
    double framework_error = 0.0;
    const Timing framework = time_calls(
        [&](long) {
            MonteCarloModel<Generator, PathPricer<Path>> model(
                Generator::from_time_grid(process, grid, PseudoRandom::make_sequence_generator(kSteps, 42), false),
                pricer, GeneralStatistics(), false);
            model.add_samples(kPaths);
            framework_value = model.sample_accumulator().mean();
            framework_error = model.sample_accumulator().error_estimate();
            return framework_value;
        },
        1);

    // as the engines run: the process's step data tabulated once for the grid
    double tabulated_value = 0.0;
    const Timing tabulated = time_calls(
        [&](long) {
            auto generator =
                Generator::from_time_grid(process, grid, PseudoRandom::make_sequence_generator(kSteps, 42), false);
            generator.tabulate_steps();
            MonteCarloModel<Generator, PathPricer<Path>> model(std::move(generator), pricer, GeneralStatistics(),
                                                               false);
            model.add_samples(kPaths);
            tabulated_value = model.sample_accumulator().mean();
            return tabulated_value;
        },
        1);

    const auto bare = std::make_shared<ConstantGbm>(S, r, q, sigma);
    double bare_value = 0.0;
    const Timing bare_timing = time_calls(
        [&](long) {
            MonteCarloModel<Generator, PathPricer<Path>> model(
                Generator::from_time_grid(bare, grid, PseudoRandom::make_sequence_generator(kSteps, 42), false),
                pricer, GeneralStatistics(), false);
            model.add_samples(kPaths);
            bare_value = model.sample_accumulator().mean();
            return bare_value;
        },
        1);

    const Real dt = T / kSteps;
    const Real drift = (r - q - 0.5 * sigma * sigma) * dt;
    const Real diffusion = sigma * std::sqrt(dt);
    double std_value = 0.0;
    const Timing standard = time_calls(
        [&](long) {
            std::mt19937 rng(42);
            std::normal_distribution<double> normal;
            double sum = 0.0;
            for (std::size_t p = 0; p < kPaths; ++p) {
                double s = S;
                for (std::size_t i = 0; i < kSteps; ++i) s *= std::exp(drift + diffusion * normal(rng));
                sum += discount * std::max(s - K, 0.0);
            }
            std_value = sum / kPaths;
            return std_value;
        },
        1);

    double hybrid_value = 0.0;
    const Timing hybrid = time_calls(
        [&](long) {
            auto rsg = PseudoRandom::make_sequence_generator(kSteps, 42);
            double sum = 0.0;
            for (std::size_t p = 0; p < kPaths; ++p) {
                const auto& z = rsg.next_sequence().value;
                double s = S;
                for (std::size_t i = 0; i < kSteps; ++i) s *= std::exp(drift + diffusion * z[i]);
                sum += discount * std::max(s - K, 0.0);
            }
            hybrid_value = sum / kPaths;
            return hybrid_value;
        },
        1);

    std::printf("European call, 100,000 paths x 100 steps (Black-Scholes value %.6f)\n", exact);
    std::printf("  %-58s %7.2f ns/step  %.4f alloc/path  value %.6f (error estimate %.6f)\n",
                "orvane MonteCarloModel + PathGenerator + process", framework.ns / kStepsTotal,
                framework.allocations / kPaths, framework_value, framework_error);
    std::printf("  %-58s %7.2f ns/step  %.4f alloc/path  value %.6f\n",
                "the same, steps tabulated per grid (as the engines run)", tabulated.ns / kStepsTotal,
                tabulated.allocations / kPaths, tabulated_value);
    std::printf("  %-58s %7.2f ns/step  %.4f alloc/path  value %.6f\n",
                "std::mt19937 + std::normal_distribution + std::exp", standard.ns / kStepsTotal,
                standard.allocations / kPaths, std_value);
    std::printf("  %-58s %7.2f ns/step  %.4f alloc/path  value %.6f\n",
                "orvane PseudoRandom normals + plain std::exp steps", hybrid.ns / kStepsTotal,
                hybrid.allocations / kPaths, hybrid_value);
    std::printf("  %-58s %7.2f ns/step  %.4f alloc/path  value %.6f\n",
                "orvane MonteCarloModel + PathGenerator, constant exact GBM", bare_timing.ns / kStepsTotal,
                bare_timing.allocations / kPaths, bare_value);
}

void american() {
    constexpr std::size_t kPaths = 100'000;
    constexpr std::size_t kSteps = 50;
    const auto process = black_scholes(36.0, 0.06, 0.0, 0.2);
    const TimeGrid grid(1.0, kSteps);

    double calibration_ns = 1e300, regression_ns = 1e300, pricing_ns = 1e300;
    double value = 0.0, error = 0.0, probability = 0.0;
    for (int round = 0; round < 3; ++round) {
        const auto lsm = std::make_shared<LongstaffSchwartzPathPricer>(grid, std::make_shared<AmericanPut>(40.0),
                                                                       flat(0.06));
        const auto t0 = std::chrono::steady_clock::now();
        // both generators tabulate their steps, as the American engine's do
        auto calibration_paths =
            Generator::assemble(process, grid, PseudoRandom::make_sequence_generator(kSteps, 7), false);
        calibration_paths.tabulate_steps();
        MonteCarloModel<Generator, LongstaffSchwartzPathPricer> calibration(std::move(calibration_paths), lsm,
                                                                            GeneralStatistics(), false);
        calibration.add_samples(kPaths);
        const auto t1 = std::chrono::steady_clock::now();
        lsm->calibrate();
        const auto t2 = std::chrono::steady_clock::now();
        McSimulation<Generator, LongstaffSchwartzPathPricer> simulation(false, false);
        auto pricing_paths =
            Generator::assemble(process, grid, PseudoRandom::make_sequence_generator(kSteps, 8), false);
        pricing_paths.tabulate_steps();
        simulation.calculate(std::move(pricing_paths), lsm, std::nullopt, kPaths, std::nullopt);
        const auto t3 = std::chrono::steady_clock::now();
        value = simulation.sample_accumulator().mean();
        error = simulation.error_estimate();
        probability = lsm->exercise_probability();
        const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        calibration_ns = std::min(calibration_ns, ms(t0, t1));
        regression_ns = std::min(regression_ns, ms(t1, t2));
        pricing_ns = std::min(pricing_ns, ms(t2, t3));
    }
    std::printf("American put (Longstaff-Schwartz), 100,000 + 100,000 paths x 50 steps, cubic basis "
                "(finite-difference value 4.478)\n");
    std::printf("  calibration paths %8.1f ms, regression %8.1f ms, pricing %8.1f ms, total %8.1f ms\n",
                calibration_ns, regression_ns, pricing_ns, calibration_ns + regression_ns + pricing_ns);
    std::printf("  value %.6f (error estimate %.6f), exercise probability %.4f\n", value, error, probability);
}

}  // namespace

int main() {
    european();
    american();
    return 0;
}
