// YoYInflationCapFloorEngine: values year-on-year inflation caps, floors and
// collars optionlet by optionlet. An optionlet whose coupon rate is already
// published is worth its discounted known payoff on that rate (reported as
// its forward, with standard deviation 0). Each other optionlet's forward is
// the rate of the index's year-on-year curve at its fixing date, its standard
// deviation the square root of the volatility surface's total variance there
// (zero once the fixing is on or before the surface's base date, leaving the
// intrinsic value), its discount the nominal curve's at its payment date; the
// price comes from yoy_optionlet_price under the engine's distribution.
// Optionlets paying on or before the nominal curve's reference date are
// worth nothing.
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
    // Registers the engine with the index, the volatility handle and the
    // nominal curve handle, in this order. A null index is a fatal fault.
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

}  // namespace orvane
