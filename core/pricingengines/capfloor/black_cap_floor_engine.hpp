// BlackCapFloorEngine: values caps, floors and collars optionlet by optionlet
// with the shifted-lognormal Black formula on a shifted-lognormal optionlet
// surface and a discount curve.
//
// The engine takes both handles' current targets at every calculation and
// observes both handles, so a quote moved under the surface, a curve change or
// a relink marks every instrument priced on it stale. Besides the value it
// publishes "optionletsPrice" (one price per optionlet, in coupon order) and
// "vega" (the total sensitivity to the volatility).
//
// Example:
//   auto engine = BlackCapFloorEngine::with_flat_vol(curve, vol_quote, Actual365Fixed::make(), settings, 0.0);
//   cap->set_pricing_engine(engine);
#pragma once

#include <memory>
#include <optional>

#include "core/instruments/cap_floor.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_volatility_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class BlackCapFloorEngine final : public GenericEngine<CapFloorArguments, InstrumentResults> {
    struct Key {
        explicit Key() = default;
    };

public:
    // Reads the surface behind `volatility` (an empty handle fails), which
    // must be shifted-lognormal ("BlackCapFloorEngine needs a
    // shifted-lognormal optionlet surface"); a given displacement must equal
    // the surface's exactly ("displacement ({}) differs from the surface's
    // ({})"), none takes the surface's. The discount handle is not read here.
    [[nodiscard]] static std::shared_ptr<BlackCapFloorEngine> make(Handle<YieldTermStructure> discount_curve,
                                                                   Handle<OptionletVolatilityStructure> volatility,
                                                                   std::optional<Real> displacement = std::nullopt);
    // On a constant shifted-lognormal surface over the observed quote: moving
    // reference date from `settings` with no settlement days on the null
    // calendar, convention Following.
    [[nodiscard]] static std::shared_ptr<BlackCapFloorEngine> with_flat_vol(Handle<YieldTermStructure> discount_curve,
                                                                            Handle<Quote> volatility,
                                                                            DayCounter day_counter,
                                                                            std::shared_ptr<Settings> settings,
                                                                            Real displacement);

    BlackCapFloorEngine(Key, Handle<YieldTermStructure> discount_curve,
                        Handle<OptionletVolatilityStructure> volatility, Real displacement);

    // "cap/floor type not set"; "cap rate missing" / "floor rate missing" for
    // a live optionlet without the rate its type needs; the handles', curve's,
    // surface's and formula's errors pass through. Optionlets paid by the
    // curve's reference date, and live ones without forward, are worth 0; one
    // fixed by the surface's reference date is worth its discounted intrinsic
    // value. A failure leaves the results reset.
    void calculate() override;

    [[nodiscard]] const Handle<YieldTermStructure>& discount_curve() const noexcept { return discount_curve_; }
    [[nodiscard]] const Handle<OptionletVolatilityStructure>& volatility() const noexcept { return volatility_; }
    [[nodiscard]] Real displacement() const noexcept { return displacement_; }

private:
    Handle<YieldTermStructure> discount_curve_;
    Handle<OptionletVolatilityStructure> volatility_;
    Real displacement_;
};

}  // namespace orvane
