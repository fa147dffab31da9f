// YoYInflationCapFloorEngine: values year-on-year inflation caps, floors and
// collars optionlet by optionlet, each on the forward its coupon pays. An
// optionlet whose coupon rate is already published is worth its discounted
// known payoff on that rate (reported as its forward, with standard
// deviation 0). A coupon rate that blends two monthly figures (linear
// interpolation) has as forward that blend, each figure published or read off
// the index's year-on-year curve at its period start; with one figure
// published only the other's share is uncertain, and the optionlet is priced
// as one on that share, struck net of the published part. Each other
// optionlet's forward is the rate of the curve at its fixing date. The
// standard deviation is the square root of the volatility surface's total
// variance at the fixing date and the strike (zero once the fixing is on or
// before the surface's base date, leaving the intrinsic value), the discount
// the nominal curve's at the payment date; the price comes from
// yoy_optionlet_price under the engine's distribution. Optionlets paying on
// or before the nominal curve's reference date are worth nothing.
#pragma once

#include <memory>

#include "core/indexes/inflation_index.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/pricingengines/inflation/yoy_optionlet_price.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

class YoYInflationCapFloorEngine final
    : public GenericEngine<YoYInflationCapFloorArguments, InstrumentResults> {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "volatility surface and index must share settings" and
    // "nominal curve and index must share settings" when the surface or the
    // nominal curve behind a non-empty handle follows another Settings
    // object than the index. Registers the engine with the index, the
    // volatility handle and the nominal curve handle, in this order. A null
    // index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloorEngine> make(
        YoYOptionletDistribution distribution, std::shared_ptr<const YoYInflationIndex> index,
        Handle<YoYOptionletVolatilitySurface> volatility, Handle<YieldTermStructure> nominal_term_structure);
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloorEngine> black(
        std::shared_ptr<const YoYInflationIndex> index, Handle<YoYOptionletVolatilitySurface> volatility,
        Handle<YieldTermStructure> nominal_term_structure);
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloorEngine> unit_displaced(
        std::shared_ptr<const YoYInflationIndex> index, Handle<YoYOptionletVolatilitySurface> volatility,
        Handle<YieldTermStructure> nominal_term_structure);
    [[nodiscard]] static std::shared_ptr<YoYInflationCapFloorEngine> bachelier(
        std::shared_ptr<const YoYInflationIndex> index, Handle<YoYOptionletVolatilitySurface> volatility,
        Handle<YieldTermStructure> nominal_term_structure);

    YoYInflationCapFloorEngine(Key, YoYOptionletDistribution distribution,
                               std::shared_ptr<const YoYInflationIndex> index,
                               Handle<YoYOptionletVolatilitySurface> volatility,
                               Handle<YieldTermStructure> nominal_term_structure);

    // The empty-handle, reference-date, base-date, discount, rate, variance
    // and formula errors pass through; "cap/floor type not set" for a record
    // without a type; "cap rate missing for optionlet {}" / "floor rate
    // missing for optionlet {}" for a record lacking its type's rate. Value
    // only (no error estimate, no valuation date) and, per optionlet,
    // "optionletsPrice", "optionletsAtmForward" and, except for a collar,
    // "optionletsStdDev".
    void calculate() override;

    [[nodiscard]] YoYOptionletDistribution distribution() const noexcept { return distribution_; }
    [[nodiscard]] const std::shared_ptr<const YoYInflationIndex>& index() const noexcept { return index_; }
    [[nodiscard]] const Handle<YoYOptionletVolatilitySurface>& volatility() const noexcept { return volatility_; }
    [[nodiscard]] const Handle<YieldTermStructure>& nominal_term_structure() const noexcept { return nominal_; }

private:
    std::shared_ptr<const YoYInflationIndex> index_;
    Handle<YoYOptionletVolatilitySurface> volatility_;
    Handle<YieldTermStructure> nominal_;
    YoYOptionletDistribution distribution_;
};

// The Settings of the index `engine` fixes on when it is a year-on-year
// cap/floor engine; none for any other engine.
[[nodiscard]] std::shared_ptr<Settings> yoy_engine_settings(const std::shared_ptr<PricingEngine>& engine);

}  // namespace orvane
