// BMASwap: an IBOR leg (leg 0), scaled by a fraction and shifted by a
// spread, against a leg of average BMA coupons (leg 1). A Payer swap pays
// the BMA leg and receives the IBOR leg; a Receiver swap the reverse. The
// fair IBOR fraction is what the BMA swap rate helper quotes.
#pragma once

#include <memory>

#include "core/instruments/swap.hpp"
#include "core/instruments/swap_type.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/schedule.hpp"
#include "core/types.hpp"

namespace orvane {

class BMAIndex;
class IborIndex;
class Settings;

class BMASwap final : public Swap {
    struct Key {
        explicit Key() = default;
    };

public:
    // Fails with "BMA swap inputs must be finite", "BMA swap indexes must
    // share settings" (both indexes must hold this very Settings object),
    // the IBOR leg builder's errors, "BMA schedule requires at least two
    // dates" and the BMA coupons' errors. Null indexes are fatal faults.
    [[nodiscard]] static std::shared_ptr<BMASwap> make(SwapType swap_type, Real nominal, Schedule libor_schedule,
                                                       Real libor_fraction, Real libor_spread,
                                                       std::shared_ptr<const IborIndex> libor_index,
                                                       DayCounter libor_day_counter, Schedule bma_schedule,
                                                       std::shared_ptr<const BMAIndex> bma_index,
                                                       DayCounter bma_day_counter, std::shared_ptr<Settings> settings);

    BMASwap(Key, SwapType swap_type, Real nominal, Real libor_fraction, Real libor_spread, Leg libor_leg,
            Leg bma_leg, std::shared_ptr<Settings> settings);

    // IBOR spread + NPV ÷ (IBOR BPS ÷ −0.0001): "null Ibor BPS" when the
    // IBOR leg has no sensitivity.
    [[nodiscard]] Real fair_libor_spread() const;
    // The IBOR fraction that zeroes the NPV: "null Ibor NPV" when the IBOR
    // leg is worth nothing net of its spread.
    [[nodiscard]] Real fair_libor_fraction() const;

    [[nodiscard]] SwapType swap_type() const noexcept { return swap_type_; }
    [[nodiscard]] Real nominal() const noexcept { return nominal_; }
    [[nodiscard]] Real libor_fraction() const noexcept { return libor_fraction_; }
    [[nodiscard]] Real libor_spread() const noexcept { return libor_spread_; }
    [[nodiscard]] const Leg& libor_leg() const { return leg(0); }
    [[nodiscard]] const Leg& bma_leg() const { return leg(1); }

private:
    SwapType swap_type_;
    Real nominal_;
    Real libor_fraction_;
    Real libor_spread_;
};

}  // namespace orvane
