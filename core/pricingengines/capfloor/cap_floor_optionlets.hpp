// What the Black and Bachelier cap/floor engines share: the parts a cap/floor
// type holds, one optionlet's value from its cap and floor parts, and the
// results both publish.
#pragma once

#include <cstddef>
#include <vector>

#include "core/error.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/instruments/option_type.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/volatility/optionlet/optionlet_volatility_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane::cap_floor_optionlets {

// One optionlet's (or one part's) value and its sensitivity to the volatility.
struct OptionletPart {
    Real price;
    Real vega;
};

// The record's type and whether it holds a cap part, a floor part or both.
struct Parts {
    CapFloorType type;
    bool has_cap;
    bool has_floor;
};

// "cap/floor type not set" for a record without its type.
[[nodiscard]] Parts parts_of(const CapFloorArguments& a);

// Optionlet i from `part(option_type, fixing, strike, forward, accrual,
// root_time)`: the cap's call, the floor's put, or the call less the put for a
// collar; "cap rate missing" / "floor rate missing" where the type needs a rate
// the optionlet lacks (the cap's checked and valued before the floor's).
template <class Part>
[[nodiscard]] OptionletPart optionlet(const CapFloorArguments& a, std::size_t i, const Parts& parts, const Part& part,
                                      Date fixing, Real forward, Real accrual, Real root_time) {
    OptionletPart cap{0.0, 0.0};
    OptionletPart floor{0.0, 0.0};
    if (parts.has_cap) {
        ORV_REQUIRE(a.cap_rates[i].has_value(), "cap rate missing");
        cap = part(OptionType::Call, fixing, *a.cap_rates[i], forward, accrual, root_time);
    }
    if (parts.has_floor) {
        ORV_REQUIRE(a.floor_rates[i].has_value(), "floor rate missing");
        floor = part(OptionType::Put, fixing, *a.floor_rates[i], forward, accrual, root_time);
    }
    OptionletPart value = parts.type == CapFloorType::Cap ? cap : floor;
    if (parts.type == CapFloorType::Collar) value = OptionletPart{cap.price - floor.price, cap.vega - floor.vega};
    return value;
}

// "discount curve and volatility surface must share settings" when the
// curve behind a non-empty `discount` and `surface` move on two Settings
// objects: the optionlets would be dated on one and discounted on the other.
void require_shared_settings(const Handle<YieldTermStructure>& discount, const OptionletVolatilityStructure& surface);

// Sets the value, "optionletsPrice" (one price per optionlet, in coupon order)
// and "vega" (the total sensitivity to the volatility).
void publish(InstrumentResults& results, std::vector<Real> prices, Real value, Real vega);

}  // namespace orvane::cap_floor_optionlets
