// MakeCapFloor: a market cap or floor on an IBOR index. The leg is the
// floating leg of a vanilla-swap builder over the cap's tenor (unit nominal,
// no spread); a cap starting spot (forward start of length zero, in any unit)
// drops its first caplet, whose fixing would already be known. The single
// strike applies to every coupon. Collars are not built here.
#pragma once

#include <memory>

#include "core/instruments/cap_floor.hpp"
#include "core/instruments/make_vanilla_swap.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class IborIndex;
class PricingEngine;
class Settings;

class MakeCapFloor {
public:
    // "cap/floor and index must share settings" unless `settings` is the
    // index's very object. A null index or Settings is a fatal fault.
    MakeCapFloor(CapFloorType type, Period tenor, std::shared_ptr<IborIndex> ibor_index, Real strike,
                 Period forward_start, std::shared_ptr<Settings> settings);

    // The engine set on the instrument built.
    MakeCapFloor with_pricing_engine(std::shared_ptr<PricingEngine> engine) &&;

    // Fails with the errors of the floating leg (dates, evaluation date,
    // schedule inputs), then "MakeCapFloor builds only caps and floors, not
    // collars".
    [[nodiscard]] std::shared_ptr<CapFloor> build() &&;

    [[nodiscard]] bool first_caplet_excluded() const noexcept { return first_caplet_excluded_; }

private:
    MakeVanillaSwap swap_builder_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<PricingEngine> engine_;
    Real strike_;
    CapFloorType type_;
    bool first_caplet_excluded_;
};

}  // namespace orvane
