/*
 * Assembles a cap or a floor from the floating leg of a vanilla swap with unit nominal. The
 * constructor prepares the swap builder, and build() takes its leg, trims it if needed, applies
 * the strike and attaches the engine if one was given.
 */
#include "core/instruments/make_cap_floor.hpp"

#include <utility>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace make_cap_floor_detail {

// The index, once it holds `settings` itself: refused here, before the swap
// builder would refuse in its own words.
std::shared_ptr<IborIndex> sharing(std::shared_ptr<IborIndex> ibor_index, const std::shared_ptr<Settings>& settings) {
    ORV_ASSERT(ibor_index != nullptr, "MakeCapFloor needs an index");
    ORV_REQUIRE(ibor_index->settings() == settings, "cap/floor and index must share settings");
    return ibor_index;
}

}  // namespace make_cap_floor_detail

// swap_builder_ has to be initialised before settings_, because it reads the pointer that
// settings_ then moves from.
MakeCapFloor::MakeCapFloor(CapFloorType type, Period tenor, std::shared_ptr<IborIndex> ibor_index, Real strike,
                           Period forward_start, std::shared_ptr<Settings> settings)
    : swap_builder_(MakeVanillaSwap(tenor, make_cap_floor_detail::sharing(std::move(ibor_index), settings), 0.0,
                                    forward_start, settings)
                        .with_nominal(1.0)),
      settings_(std::move(settings)),
      strike_(strike),
      type_(type),
      first_caplet_excluded_(forward_start.length() == 0) {}

// Works on an expiring builder and returns it by value, so a chain can continue while the source
// is left moved-from.
MakeCapFloor MakeCapFloor::with_pricing_engine(std::shared_ptr<PricingEngine> engine) && {
    engine_ = std::move(engine);
    return std::move(*this);
}

std::shared_ptr<CapFloor> MakeCapFloor::build() && {
    CapFloor::IborLeg leg = swap_builder_.floating_leg();
    // With a forward start of length zero, a four-coupon leg yields three caplets; with another
    // length it keeps all four. The emptiness test is needed because erase() requires an existing
    // element.
    if (first_caplet_excluded_ && !leg.empty()) leg.erase(leg.begin());
    std::shared_ptr<CapFloor> cap_floor;
    // Cap strikes go in the first list and floor strikes in the second, so the single strike fills
    // one and leaves the other empty. A collar is refused only here, not at construction.
    switch (type_) {
        case CapFloorType::Cap:
            cap_floor = CapFloor::make(CapFloorType::Cap, std::move(leg), {strike_}, {}, settings_);
            break;
        case CapFloorType::Floor:
            cap_floor = CapFloor::make(CapFloorType::Floor, std::move(leg), {}, {strike_}, settings_);
            break;
        case CapFloorType::Collar:
            ORV_FAIL("MakeCapFloor builds only caps and floors, not collars");
    }
    if (engine_) cap_floor->set_pricing_engine(engine_);
    return cap_floor;
}

}  // namespace orvane
