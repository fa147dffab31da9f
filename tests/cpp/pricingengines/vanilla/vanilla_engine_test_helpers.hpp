// Shared market of the option engine tests: flat Actual/365 Fixed curves and a
// constant Black volatility on 1 January 2026 behind relinkable handles, a
// live spot, and a way to run an engine on one payoff and exercise directly.
#pragma once

#include <memory>
#include <optional>

#include "core/instruments/exercise.hpp"
#include "core/instruments/one_asset_option.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"
#include "support/assert.hpp"

namespace orvane::vanilla_testing {

inline const Date kToday(1, Month::January, 2026);
inline const Date kExpiry = kToday + 365;

inline std::shared_ptr<YieldTermStructure> flat_curve(Real rate, Date reference = kToday,
                                                      DayCounter day_counter = Actual365Fixed::make()) {
    return FlatForward::with_rate(reference, rate, std::move(day_counter), Compounding::Continuous,
                                  Frequency::Annual);
}

inline std::shared_ptr<BlackVolTermStructure> flat_vol(Real sigma, Date reference = kToday) {
    return BlackConstantVol::make(reference, std::nullopt, sigma, Actual365Fixed::make());
}

// S = 100, r = 5%, q = 0, sigma = 20% unless told otherwise.
struct BlackScholesMarket {
    explicit BlackScholesMarket(Real s = 100.0, Real r = 0.05, Real q = 0.0, Real sigma = 0.2)
        : spot(SimpleQuote::make(s)),
          spot_handle(spot),
          risk_free(flat_curve(r)),
          dividend(flat_curve(q)),
          volatility(flat_vol(sigma)),
          process(GeneralizedBlackScholesProcess::make(spot_handle, dividend, risk_free, volatility)) {}
    std::shared_ptr<SimpleQuote> spot;
    RelinkableHandle<Quote> spot_handle;
    RelinkableHandle<YieldTermStructure> risk_free;
    RelinkableHandle<YieldTermStructure> dividend;
    RelinkableHandle<BlackVolTermStructure> volatility;
    std::shared_ptr<GeneralizedBlackScholesProcess> process;
};

inline std::shared_ptr<const StrikedTypePayoff> vanilla(OptionType type, Real strike) {
    return std::make_shared<const PlainVanillaPayoff>(type, strike);
}

inline std::shared_ptr<const Exercise> european(Date date = kExpiry) {
    return std::make_shared<const EuropeanExercise>(date);
}

// Resets the engine, installs the payoff and the exercise as an instrument
// would, calculates and returns the option results record.
inline const OneAssetOptionResults& run(PricingEngine& engine, std::shared_ptr<const StrikedTypePayoff> payoff,
                                        std::shared_ptr<const Exercise> exercise) {
    engine.reset();
    auto* args = exact_record_cast<OptionArguments>(engine.arguments_mut());
    ORV_ASSERT(args != nullptr, "not an option engine");
    args->payoff = std::move(payoff);
    args->exercise = std::move(exercise);
    engine.calculate();
    const auto* results = exact_record_cast<OneAssetOptionResults>(engine.results());
    ORV_ASSERT(results != nullptr, "not an option engine");
    return *results;
}

inline const OneAssetOptionResults& results_of(const PricingEngine& engine) {
    const auto* results = exact_record_cast<OneAssetOptionResults>(engine.results());
    ORV_ASSERT(results != nullptr, "not an option engine");
    return *results;
}

// The additional result `name` as a real; NaN-free callers check presence
// through the map first.
inline Real additional_real(const OneAssetOptionResults& results, const char* name) {
    const auto it = results.additional_results.find(name);
    ORV_ASSERT(it != results.additional_results.end(), "missing additional result");
    return std::get<Real>(*it->second);
}

}  // namespace orvane::vanilla_testing
