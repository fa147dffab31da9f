// GJR-GARCH and Monte Carlo variance-swap engines: ms per moment computation
// of the analytic GJR-GARCH expansion at 252 and 1000 days (each on a fresh
// engine, so the cache never hits), µs per cached valuation (strike changes
// only), and µs per path at 252 steps for the Monte Carlo GJR-GARCH engine
// (asset and variance) and the Monte Carlo variance-swap engine (a constant
// and a level-dependent local volatility). Values are printed beside the
// times; heap allocations per call are counted. No other library prices the
// moment expansion; the Monte Carlo peers are timed from Python once the
// engines are bound.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "bench/bench_support.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/models/equity/gjr_garch_model.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/forward/mc_variance_swap_engine.hpp"
#include "core/pricingengines/vanilla/analytic_gjr_garch_engine.hpp"
#include "core/pricingengines/vanilla/mc_european_gjr_garch_engine.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/processes/gjr_garch_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

const Date kToday(1, Month::January, 2026);
// Exactly one year under Actual365Fixed. It is computed from kToday, which must stay defined above
// it because globals in a file are initialised in order.
const Date kExpiry = kToday + 365;

std::shared_ptr<YieldTermStructure> flat(Real rate) {
    return FlatForward::with_rate(kToday, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
}

// Market data shared by the benchmarks. Members are initialised in declaration order, so spot has
// to come before spot_handle, which reads it.
struct Market {
    std::shared_ptr<SimpleQuote> spot = SimpleQuote::make(100.0);
    RelinkableHandle<Quote> spot_handle{spot};
    RelinkableHandle<YieldTermStructure> risk_free{flat(0.05)};
    RelinkableHandle<YieldTermStructure> dividend{flat(0.02)};
    RelinkableHandle<BlackVolTermStructure> volatility{
        BlackConstantVol::make(kToday, std::nullopt, 0.2, Actual365Fixed::make())};
};

// Used by the analytic and the Monte Carlo runs alike, which makes their one-year call values
// directly comparable.
const GjrGarchParameters kParameters{1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1, 252.0};

// One full valuation: clears the engine, installs a new payoff and exercise, calculates and reads
// the value back. The engine must use OptionArguments and OneAssetOptionResults records and must
// set npv. The two make_shared calls count towards time and allocations when this runs inside a
// timed lambda.
double option_value(PricingEngine& engine, OptionType type, Real strike, Date expiry) {
    engine.reset();
    auto* args = exact_record_cast<OptionArguments>(engine.arguments_mut());
    args->payoff = std::make_shared<const PlainVanillaPayoff>(type, strike);
    args->exercise = std::make_shared<const EuropeanExercise>(expiry);
    engine.calculate();
    return *exact_record_cast<OneAssetOptionResults>(engine.results())->npv;
}

// Times the moment computation for an option whose life is days trading days. Converting to
// calendar days gives 252 -> 365, the same expiry as kExpiry, and 1000 -> 1448 (1448.4 rounded).
// The process and model are built once outside the timing.
void moments(const Market& m, std::size_t days, long calls) {
    const auto process = GjrGarchProcess::make(m.risk_free, m.dividend, m.spot_handle, kParameters,
                                               GjrGarchScheme::FullTruncation);
    const auto model = GjrGarchModel::make(process);
    // days x 365 / 252 calendar days to expiry
    const Date expiry = kToday + static_cast<int>(std::lround(static_cast<double>(days) * 365.0 / 252.0));
    double value = 0.0;
    const Timing t = time_calls(
        [&](long) {
            // Constructed inside the lambda on purpose: an engine kept between calls would answer
            // from its cached moments from the second call on.
            AnalyticGjrGarchEngine engine(model);
            value = option_value(engine, OptionType::Call, 100.0, expiry);
            return value;
        },
        calls);
    std::printf("%-44s %12.3f ms  %8.1f allocs  call %.10f\n",
                days == 252 ? "analytic moments, n = 252" : "analytic moments, n = 1000", t.ns * 1e-6,
                t.allocations, value);
}

// The untimed first valuation fills the moment cache for kExpiry, and the timed calls then change
// only the strike. The printed computation count shows whether the cache held: it stays at 1 if no
// timed call recomputed the moments.
void cached(const Market& m) {
    const auto process = GjrGarchProcess::make(m.risk_free, m.dividend, m.spot_handle, kParameters,
                                               GjrGarchScheme::FullTruncation);
    AnalyticGjrGarchEngine engine(GjrGarchModel::make(process));
    (void)option_value(engine, OptionType::Call, 100.0, kExpiry);
    // the payoff and exercise are installed outside the timing: only calculate
    auto* args = exact_record_cast<OptionArguments>(engine.arguments_mut());
    // Both payoffs are created up front, so switching between them in the loop copies a shared_ptr
    // and allocates nothing.
    const std::shared_ptr<const StrikedTypePayoff> payoffs[2] = {
        std::make_shared<const PlainVanillaPayoff>(OptionType::Call, 95.0),
        std::make_shared<const PlainVanillaPayoff>(OptionType::Call, 105.0)};
    const Timing t = time_calls(
        [&](long k) {
            // Even calls price strike 95 and odd calls 105, so successive calls never ask for the
            // same option. The engine is not reset here; the exercise installed by the first
            // valuation serves every call.
            args->payoff = payoffs[k & 1];
            engine.calculate();
            return *exact_record_cast<OneAssetOptionResults>(engine.results())->npv;
        },
        200000);
    std::printf("%-44s %12.3f us  %8.1f allocs  computations %zu\n", "analytic cached valuation (strike changes)",
                t.ns * 1e-3, t.allocations, engine.moment_computations());
}

// Runs one whole simulation and spreads its time and allocations over the paths, so engine set-up
// and argument set-up are averaged in as well.
void gjr_monte_carlo(const Market& m, bool antithetic) {
    const auto process = GjrGarchProcess::make(m.risk_free, m.dividend, m.spot_handle, kParameters,
                                               GjrGarchScheme::FullTruncation);
    constexpr std::size_t samples = 20000;
    const auto engine =
        MCEuropeanGjrGarchEngine::make(process, 252, std::nullopt, antithetic, samples, std::nullopt, std::nullopt, 42);
    double value = 0.0, error = 0.0;
    // A single call is requested because it already covers 20000 samples; value and error are
    // captured by reference for printing afterwards.
    const Timing t = time_calls(
        [&](long) {
            value = option_value(*engine, OptionType::Call, 100.0, kExpiry);
            error = *exact_record_cast<OneAssetOptionResults>(engine->results())->error_estimate;
            return value;
        },
        1);
    // An antithetic sample is a pair of paths, so 20000 samples count as 40000 paths and the
    // per-path cost stays comparable with the plain run.
    const double paths = static_cast<double>(samples) * (antithetic ? 2.0 : 1.0);
    std::printf("%-44s %12.3f us  %8.3f allocs/path  call %.6f +- %.6f\n",
                antithetic ? "GJR-GARCH MC per path, 252 steps, antithetic" : "GJR-GARCH MC per path, 252 steps",
                t.ns * 1e-3 / paths, t.allocations / paths, value, error);
}

// sigma(t, S) = 0.2 sqrt(100 / S)
class SkewLocalVol final : public LocalVolTermStructure {
public:
    SkewLocalVol() : base_(TermStructureBase::with_reference_date(kToday, std::nullopt, Actual365Fixed::make())) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The latest representable date, so the surface itself puts no limit on the simulation
    // horizon.
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    // With max_strike this admits any finite level, so a simulated path cannot leave the surface's
    // strike range.
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }
    // Depends on the level only: 0.2 at s = 100, 0.4 at 25 and 0.1 at 400. It needs s > 0.
    [[nodiscard]] Real local_vol_impl(Real, Real s) const override { return 0.2 * std::sqrt(100.0 / s); }

private:
    TermStructureBase base_;
};

// Times the variance-swap engine on the same market with either volatility. With skew the process
// is handed SkewLocalVol; without it, no local volatility is passed and only the flat 20 % Black
// volatility describes the market.
void variance_monte_carlo(const Market& m, bool skew) {
    // Dividend comes before risk-free here, the reverse of GjrGarchProcess::make. Both handles
    // have the same type, so swapping them would still compile and would silently change the
    // drift.
    const auto process = GeneralizedBlackScholesProcess::assemble(
        m.spot_handle, m.dividend, m.risk_free, m.volatility,
        skew ? std::optional(Handle<LocalVolTermStructure>(std::make_shared<SkewLocalVol>())) : std::nullopt);
    constexpr std::size_t samples = 20000;
    const auto engine =
        MCVarianceSwapEngine::make(process, 252, std::nullopt, samples, std::nullopt, std::nullopt, 42);
    // Pins the evaluation date to the swap's start, so the result does not depend on the day the
    // benchmark is run.
    const auto settings = Settings::make();
    settings->set_evaluation_date(kToday);
    double variance = 0.0, error = 0.0;
    const Timing t = time_calls(
        [&](long) {
            // The reset comes first because it clears the records; the fields are then filled in
            // again before calculate.
            engine->reset();
            auto* args = exact_record_cast<VarianceSwapArguments>(engine->arguments_mut());
            args->position = Position::Long;
            // Equal to 0.2 squared, the variance of the flat market, so the flat run should print
            // a variance close to this figure.
            args->strike = 0.04;
            args->notional = 1.0;
            args->start_date = kToday;
            args->maturity_date = kExpiry;
            args->settings = settings;
            engine->calculate();
            const auto* r = exact_record_cast<VarianceSwapResults>(engine->results());
            variance = *r->variance;
            error = *r->variance_error;
            return variance;
        },
        1);
    // No antithetic pairs are counted here, so each sample is one path and samples is the divisor.
    std::printf("%-44s %12.3f us  %8.3f allocs/path  variance %.8f +- %.8f\n",
                skew ? "variance MC per path, 252 steps, skew" : "variance MC per path, 252 steps, flat",
                t.ns * 1e-3 / samples, t.allocations / samples, variance, error);
}

}  // namespace

int main() {
    const Market m;
    // The shorter horizon is averaged over five calls; the 1000-day one, which takes much longer,
    // is timed once.
    moments(m, 252, 5);
    moments(m, 1000, 1);
    cached(m);
    gjr_monte_carlo(m, false);
    gjr_monte_carlo(m, true);
    variance_monte_carlo(m, false);
    variance_monte_carlo(m, true);
    return 0;
}
