// Closed-form option engines: ns per analytic European valuation and per
// jump-diffusion valuation, µs per replicating variance-swap valuation with 400
// strikes a side. Each engine row runs the sequence an instrument runs (reset,
// arguments, calculate) on one engine over a flat market; the strike moves
// over 64 values so that no call repeats the last one. Beside each engine row,
// where one exists, the same figure computed on plain doubles with the C++
// standard library (no process, handles, curves or result records), so that
// the ratio is the cost of the engine layer. Values beside times: the mean
// value over the 64 strikes on both sides (they must agree), and heap
// allocations per valuation.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/instruments/variance_swap.hpp"
#include "core/pricingengines/forward/replicating_variance_swap_engine.hpp"
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"
#include "core/pricingengines/vanilla/jump_diffusion_engine.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/processes/merton76_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

constexpr double kSpot = 100.0, kRate = 0.05, kDividend = 0.02, kVol = 0.2, kT = 1.0;
constexpr long kStrikes = 64;
const Date kToday(1, Month::January, 2026);
const Date kExpiry = kToday + 365;

double strike_of(long k) { return 80.0 + 40.0 * static_cast<double>(k % kStrikes) / (kStrikes - 1); }

double cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black-Scholes call on doubles.
double plain_call(double s, double k, double r, double q, double sigma, double t) {
    const double sd = sigma * std::sqrt(t);
    const double d1 = (std::log(s / k) + (r - q) * t) / sd + 0.5 * sd;
    return s * std::exp(-q * t) * cdf(d1) - k * std::exp(-r * t) * cdf(d1 - sd);
}

// Merton's series on doubles, stopped like the engine's price (relative
// change below the accuracy once past the mode).
double plain_merton_call(double k, double lambda, double m, double delta, double accuracy, int* terms = nullptr) {
    const double gamma = m + 0.5 * delta * delta, comp = lambda * std::expm1(gamma);
    const double mu = lambda * std::exp(gamma) * kT;
    double sum = 0.0, weight = std::exp(-mu);
    for (int n = 0; n < 1000; ++n) {
        if (n > 0) weight *= mu / n;
        const double sigma_n = std::sqrt(kVol * kVol + n * delta * delta / kT);
        const double r_n = kRate - comp + n * gamma / kT;
        const double term = weight * plain_call(kSpot, k, r_n, kDividend, sigma_n, kT);
        sum += term;
        if (n >= mu && term <= accuracy * sum) {
            if (terms != nullptr) *terms = n + 1;
            break;
        }
    }
    return sum;
}

struct Market {
    std::shared_ptr<SimpleQuote> spot = SimpleQuote::make(kSpot);
    std::shared_ptr<GeneralizedBlackScholesProcess> process = GeneralizedBlackScholesProcess::make(
        Handle<Quote>(spot), curve(kDividend), curve(kRate),
        Handle<BlackVolTermStructure>(BlackConstantVol::make(kToday, std::nullopt, kVol, Actual365Fixed::make())));

    static Handle<YieldTermStructure> curve(double rate) {
        return Handle<YieldTermStructure>(FlatForward::with_rate(kToday, rate, Actual365Fixed::make(),
                                                                 Compounding::Continuous, Frequency::Annual));
    }
};

// The instrument's sequence on one option engine.
double value_option(PricingEngine& engine, const std::vector<std::shared_ptr<const StrikedTypePayoff>>& payoffs,
                    const std::shared_ptr<const Exercise>& exercise, long k) {
    engine.reset();
    auto* args = exact_record_cast<OptionArguments>(engine.arguments_mut());
    args->payoff = payoffs[static_cast<std::size_t>(k % kStrikes)];
    args->exercise = exercise;
    engine.calculate();
    return *exact_record_cast<OneAssetOptionResults>(engine.results())->npv;
}

void report(const char* what, const char* unit, double scale, Timing t, double mean) {
    std::printf("  %-58s %9.1f %s  %6.2f alloc/valuation  mean value %.12g\n", what, t.ns * scale, unit,
                t.allocations, mean);
}

void bench_analytic_european() {
    const Market market;
    AnalyticEuropeanEngine engine(market.process);
    std::vector<std::shared_ptr<const StrikedTypePayoff>> payoffs;
    for (long k = 0; k < kStrikes; ++k)
        payoffs.push_back(std::make_shared<const PlainVanillaPayoff>(OptionType::Call, strike_of(k)));
    const auto exercise = std::make_shared<const EuropeanExercise>(kExpiry);

    double mean_engine = 0.0, mean_plain = 0.0;
    for (long k = 0; k < kStrikes; ++k) {
        mean_engine += value_option(engine, payoffs, exercise, k) / kStrikes;
        mean_plain += plain_call(kSpot, strike_of(k), kRate, kDividend, kVol, kT) / kStrikes;
    }
    const long calls = 200000;
    report("AnalyticEuropeanEngine: value + 11 greeks + 7 results", "ns", 1.0,
           time_calls([&](long k) { return value_option(engine, payoffs, exercise, k); }, calls), mean_engine);
    report("plain doubles: Black-Scholes call value only", "ns", 1.0,
           time_calls([&](long k) { return plain_call(kSpot, strike_of(k), kRate, kDividend, kVol, kT); }, calls),
           mean_plain);
}

void bench_jump_diffusion() {
    const Market market;
    const auto process = Merton76Process::from_black_scholes(market.process, make_quote_handle(1.0),
                                                             make_quote_handle(-0.1), make_quote_handle(0.15));
    JumpDiffusionEngine engine(process, 1000, 1e-4);
    std::vector<std::shared_ptr<const StrikedTypePayoff>> payoffs;
    for (long k = 0; k < kStrikes; ++k)
        payoffs.push_back(std::make_shared<const PlainVanillaPayoff>(OptionType::Call, strike_of(k)));
    const auto exercise = std::make_shared<const EuropeanExercise>(kExpiry);

    double mean_engine = 0.0, mean_plain = 0.0, terms = 0.0, plain_terms = 0.0;
    for (long k = 0; k < kStrikes; ++k) {
        mean_engine += value_option(engine, payoffs, exercise, k) / kStrikes;
        terms += static_cast<double>(std::get<std::size_t>(
                     *exact_record_cast<OneAssetOptionResults>(engine.results())->additional_results.at(
                         "evaluations"))) /
                 kStrikes;
        int n = 0;
        mean_plain += plain_merton_call(strike_of(k), 1.0, -0.1, 0.15, 1e-4, &n) / kStrikes;
        plain_terms += static_cast<double>(n) / kStrikes;
    }
    // The engine stops when no sum (price or greek) moves and both Poisson
    // tails are bounded below the accuracy; the plain series watches the
    // price alone, so it may stop earlier.
    std::printf("  (lambda = 1, m = -0.1, delta = 0.15, accuracy 1e-4: %.2f terms per engine valuation, %.2f plain)\n",
                terms, plain_terms);
    const long calls = 20000;
    report("JumpDiffusionEngine: value + 7 greeks", "ns", 1.0,
           time_calls([&](long k) { return value_option(engine, payoffs, exercise, k); }, calls), mean_engine);
    report("plain doubles: Merton series, value only", "ns", 1.0,
           time_calls([&](long k) { return plain_merton_call(strike_of(k), 1.0, -0.1, 0.15, 1e-4); }, calls),
           mean_plain);
}

void bench_replicating() {
    const Market market;
    std::vector<double> calls(400), puts(400);
    for (int i = 0; i < 400; ++i) {
        calls[i] = 100.0 + i;        // 100 .. 499
        puts[i] = 100.0 - 0.2 * i;   // 100 .. 20.2
    }
    const auto engine = ReplicatingVarianceSwapEngine::make(market.process, calls, puts, 0.2);
    const auto settings = Settings::make();
    settings->set_evaluation_date(kToday);
    auto* args = exact_record_cast<VarianceSwapArguments>(engine->arguments_mut());
    if (args == nullptr) return;
    args->position = Position::Long;
    args->strike = 0.04;
    args->notional = 1.0;
    args->start_date = kToday;
    args->maturity_date = kExpiry;
    args->settings = settings;
    auto value = [&](long) {
        engine->reset();
        engine->calculate();
        return *exact_record_cast<VarianceSwapResults>(engine->results())->variance;
    };
    const double variance = value(0);
    report("ReplicatingVarianceSwapEngine: 400 calls + 400 puts", "us", 1e-3, time_calls(value, 200), variance);
}

}  // namespace

int main() {
    std::printf("Closed-form option engines (flat market: S = 100, r = 5%%, q = 2%%, sigma = 20%%, T = 1)\n");
    bench_analytic_european();
    bench_jump_diffusion();
    bench_replicating();
    return 0;
}
