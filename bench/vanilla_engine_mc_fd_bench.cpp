// The Monte Carlo and finite-difference vanilla engines on S = K = 100,
// r = 5%, q = 0, sigma = 20%, one year (European call 10.4506, European put
// 5.5735, American put 6.0904), each value beside its time:
//
// - microseconds per path of the pseudo-random European engine (1 and 252
//   steps, plain and antithetic; an antithetic sample is a pair of paths,
//   timed per path), of the Sobol engine (1 step) and of the least-squares
//   American engine (50 steps, 2048 calibration paths included in the total);
// - milliseconds per valuation of the finite-difference engine at 100 x 100
//   and 800 x 800 (time x space), European call and American put.
#include <cstdio>
#include <memory>

#include "bench/bench_support.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/vanilla/fd_black_scholes_vanilla_engine.hpp"
#include "core/pricingengines/vanilla/mc_american_engine.hpp"
#include "core/pricingengines/vanilla/mc_european_engine.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"

using namespace orvane;

namespace {

const Date today(1, Month::January, 2026);

std::shared_ptr<GeneralizedBlackScholesProcess> process() {
    auto curve = [](double r) {
        return FlatForward::with_rate(today, r, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
    };
    return GeneralizedBlackScholesProcess::make(
        Handle<Quote>(SimpleQuote::make(100.0)), Handle<YieldTermStructure>(curve(0.0)),
        Handle<YieldTermStructure>(curve(0.05)),
        Handle<BlackVolTermStructure>(BlackConstantVol::make(today, std::nullopt, 0.2, Actual365Fixed::make())));
}

double value(PricingEngine& engine, OptionType type, std::shared_ptr<const Exercise> exercise) {
    engine.reset();
    auto* args = exact_record_cast<OptionArguments>(engine.arguments_mut());
    args->payoff = std::make_shared<const PlainVanillaPayoff>(type, 100.0);
    args->exercise = std::move(exercise);
    engine.calculate();
    return *exact_record_cast<OneAssetOptionResults>(engine.results())->npv;
}

void row(const char* label, PricingEngine& engine, OptionType type, std::shared_ptr<const Exercise> exercise,
         double per, const char* unit, double scale) {
    double v = 0.0;
    const auto t = bench::time_calls([&](long) { return v = value(engine, type, exercise); }, 1);
    std::printf("%-44s %12.5f %12.4f %s\n", label, v, t.ns / per / scale, unit);
}

}  // namespace

int main() {
    const auto p = process();
    const Date expiry = today + 365;
    const auto european = std::make_shared<const EuropeanExercise>(expiry);
    const auto american = std::make_shared<const AmericanExercise>(AmericanExercise::over(today, expiry));
    std::printf("%-44s %12s %12s\n", "engine", "value", "time");
    constexpr std::size_t n = 100000;
    for (const std::size_t steps : {1U, 252U}) {
        for (const bool antithetic : {false, true}) {
            const std::size_t samples = steps == 1 ? n : n / 10;
            auto e = MakeMcEuropeanEngine<>(p).with_steps(steps).with_samples(samples).with_seed(42)
                         .with_antithetic_variate(antithetic).build();
            char label[64];
            std::snprintf(label, sizeof label, "MC European call, %zu steps%s", steps, antithetic ? ", antithetic" : "");
            row(label, *e, OptionType::Call, european, static_cast<double>(samples * (antithetic ? 2 : 1)),
                "us/path", 1e3);
        }
    }
    auto sobol = MakeMcEuropeanEngine<GenericLowDiscrepancy<>>(p).with_steps(1).with_samples(1U << 17).build();
    row("Sobol European call, 1 step", *sobol, OptionType::Call, european, 1 << 17, "us/path", 1e3);
    auto lsm = MakeMcAmericanEngine(p).with_steps(50).with_samples(n / 4).with_seed(42).build();
    row("LSM American put, 50 steps", *lsm, OptionType::Put, american, static_cast<double>(n / 4), "us/path", 1e3);
    for (const std::size_t g : {100U, 800U}) {
        auto fd = FdBlackScholesVanillaEngine::make(p, g, g, 0, FdmSchemeDesc{FdmSchemeType::Douglas, 0.5, 0.0});
        char label[64];
        std::snprintf(label, sizeof label, "FD European call, %zu x %zu", g, g);
        row(label, *fd, OptionType::Call, european, 1.0, "ms", 1e6);
        std::snprintf(label, sizeof label, "FD American put, %zu x %zu", g, g);
        row(label, *fd, OptionType::Put, american, 1.0, "ms", 1e6);
    }
}
