// BachelierCapFloorEngine: values caps, floors and collars optionlet by
// optionlet with the normal (Bachelier) formula on a normal optionlet surface
// and a discount curve.
//
// Unlike the Black engine it validates the argument record itself and checks
// every input and result for finiteness. It takes both handles' current
// targets at every calculation and observes both handles; it publishes
// "optionletsPrice" and "vega" as the Black engine does.
//
// Example:
//   auto engine = BachelierCapFloorEngine::with_flat_vol(curve, vol_quote, Actual365Fixed::make(), settings);
//   floor->set_pricing_engine(engine);
#pragma once

#include <memory>

#include "core/instruments/cap_floor.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_volatility_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/day_counter.hpp"

namespace orvane {

class Settings;

class BachelierCapFloorEngine final : public GenericEngine<CapFloorArguments, InstrumentResults> {
    struct Key {
        explicit Key() = default;
    };

public:
    // Reads the surface behind `volatility` (an empty handle fails), which
    // must be normal ("BachelierCapFloorEngine needs a normal optionlet
    // surface"). The discount handle is not read here.
    [[nodiscard]] static std::shared_ptr<BachelierCapFloorEngine> make(
        Handle<YieldTermStructure> discount_curve, Handle<OptionletVolatilityStructure> volatility);
    // On a constant normal surface over the observed quote: moving reference
    // date from `settings` with no settlement days on the null calendar,
    // convention Following, no displacement.
    [[nodiscard]] static std::shared_ptr<BachelierCapFloorEngine> with_flat_vol(
        Handle<YieldTermStructure> discount_curve, Handle<Quote> volatility, DayCounter day_counter,
        std::shared_ptr<Settings> settings);

    BachelierCapFloorEngine(Key, Handle<YieldTermStructure> discount_curve,
                            Handle<OptionletVolatilityStructure> volatility);

    // The record's validation errors; "normal surface required"; "cap/floor
    // type not set"; per live optionlet "missing forward for live cap/floor
    // coupon", "non-finite cap/floor input", "invalid cap/floor fixing time",
    // "cap rate missing" / "floor rate missing", "non-finite cap/floor
    // strike", "normal volatility must be finite and non-negative",
    // "non-finite normal volatility", "non-finite cap/floor optionlet
    // result"; then "non-finite cap/floor result". The handles', curve's,
    // surface's and formula's errors pass through. A failure leaves the
    // results reset.
    void calculate() override;

    [[nodiscard]] const Handle<YieldTermStructure>& discount_curve() const noexcept { return discount_curve_; }
    [[nodiscard]] const Handle<OptionletVolatilityStructure>& volatility() const noexcept { return volatility_; }

private:
    Handle<YieldTermStructure> discount_curve_;
    Handle<OptionletVolatilityStructure> volatility_;
};

}  // namespace orvane
