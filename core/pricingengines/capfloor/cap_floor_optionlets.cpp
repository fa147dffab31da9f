/*
 * Splits a cap/floor type into its call and put parts, tests that curve and surface move on one
 * Settings object, and stores an engine's finished figures in its results.
 */
#include "core/pricingengines/capfloor/cap_floor_optionlets.hpp"

#include <utility>

namespace orvane::cap_floor_optionlets {

Parts parts_of(const CapFloorArguments& a) {
    ORV_REQUIRE(a.cap_floor_type.has_value(), "cap/floor type not set");
    const CapFloorType type = *a.cap_floor_type;
    // A Cap gives has_cap alone, a Floor has_floor alone, and a Collar sets both flags.
    return Parts{type, type == CapFloorType::Cap || type == CapFloorType::Collar,
                 type == CapFloorType::Floor || type == CapFloorType::Collar};
}

void require_shared_settings(const Handle<YieldTermStructure>& discount, const OptionletVolatilityStructure& surface) {
    ORV_REQUIRE(share_settings(followed_settings(discount), surface.followed_settings()),
                "discount curve and volatility surface must share settings");
}

void publish(InstrumentResults& results, std::vector<Real> prices, Real value, Real vega) {
    results.set_additional("optionletsPrice", std::move(prices));
    results.set_additional("vega", vega);
    results.npv = value;
}

}  // namespace orvane::cap_floor_optionlets
