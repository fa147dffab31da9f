/*
 * Assembles a swap of scaled and shifted IBOR coupons against averaged BMA coupons, and solves for
 * the spread or the fraction that would make it worth zero. The factory validates the inputs,
 * builds both legs on the same nominal and hands them to the Swap base in a fixed order. The
 * fair-value methods rely on that order, reading the IBOR leg at position 0 and the BMA leg at
 * position 1.
 */
#include "core/instruments/bma_swap.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "core/cashflows/average_bma_leg.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/error.hpp"
#include "core/indexes/bma_index.hpp"
#include "core/indexes/ibor_index.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace bma_swap_detail {

// Moves the legs in one by one; a braced initializer list would copy them, because its elements
// are const.
std::vector<Leg> two_legs(Leg libor, Leg bma) {
    std::vector<Leg> legs;
    legs.reserve(2);
    legs.push_back(std::move(libor));
    legs.push_back(std::move(bma));
    return legs;
}

}  // namespace bma_swap_detail

std::shared_ptr<BMASwap> BMASwap::make(SwapType swap_type, Real nominal, Schedule libor_schedule, Real libor_fraction,
                                       Real libor_spread, std::shared_ptr<const IborIndex> libor_index,
                                       DayCounter libor_day_counter, Schedule bma_schedule,
                                       std::shared_ptr<const BMAIndex> bma_index, DayCounter bma_day_counter,
                                       std::shared_ptr<Settings> settings) {
    ORV_ASSERT(libor_index != nullptr && bma_index != nullptr, "a BMA swap needs its two indexes");
    ORV_REQUIRE(std::isfinite(nominal) && std::isfinite(libor_fraction) && std::isfinite(libor_spread),
                "BMA swap inputs must be finite");
    // The null test matters on its own: without it, a null settings would match indexes that also
    // hold null.
    ORV_REQUIRE(settings != nullptr && libor_index->settings() == settings && bma_index->settings() == settings,
                "BMA swap indexes must share settings");
    // Read before the schedule is moved into the leg builder on the next statement. The same order
    // is kept for the BMA schedule below.
    const BusinessDayConvention libor_convention = libor_schedule.convention();
    Leg libor = IborLeg(std::move(libor_schedule), std::move(libor_index))
                    .with_notional(nominal)
                    .with_payment_day_counter(libor_day_counter)
                    .with_payment_adjustment(libor_convention)
                    .with_gearing(libor_fraction)
                    .with_spread(libor_spread)
                    .build();
    const BusinessDayConvention bma_convention = bma_schedule.convention();
    Leg bma = AverageBMALeg(std::move(bma_schedule), std::move(bma_index))
                  .with_notional(nominal)
                  .with_payment_day_counter(bma_day_counter)
                  .with_payment_adjustment(bma_convention)
                  .build();
    return std::make_shared<BMASwap>(Key(), swap_type, nominal, libor_fraction, libor_spread, std::move(libor),
                                     std::move(bma), std::move(settings));
}

BMASwap::BMASwap(Key, SwapType swap_type, Real nominal, Real libor_fraction, Real libor_spread, Leg libor_leg,
                 Leg bma_leg, std::shared_ptr<Settings> settings)
    : Swap(bma_swap_detail::two_legs(std::move(libor_leg), std::move(bma_leg)),
           {swap_type == SwapType::Receiver, swap_type != SwapType::Receiver}, std::move(settings)),
      swap_type_(swap_type),
      nominal_(nominal),
      libor_fraction_(libor_fraction),
      libor_spread_(libor_spread) {}

// BPS is the leg's value change for 0.0001 of spread, so the spread must move by -NPV / BPS *
// 0.0001. With an NPV of 500 and a BPS of 50, the fair spread is 0.001 below the current one.
Real BMASwap::fair_libor_spread() const {
    const Real bps = leg_bps(0);
    ORV_REQUIRE(bps != 0.0, "null Ibor BPS");
    const Real value = npv();
    return libor_spread_ + value / (bps / -0.0001);
}

// Splits the IBOR leg into the part earned by the spread and the part proportional to the
// fraction, then rescales the latter to offset the rest. With fraction 0.7, no spread, an IBOR leg
// worth 700 and a BMA leg worth -750, the result is 0.7 * 750 / 700 = 0.75. A zero fraction leaves
// nothing to rescale and ends in the error.
Real BMASwap::fair_libor_fraction() const {
    const Real bps = leg_bps(0);
    const Real libor_npv = leg_npv(0);
    const Real spread_value = (libor_spread_ / 0.0001) * bps;
    const Real pure = libor_npv - spread_value;
    ORV_REQUIRE(pure != 0.0, "null Ibor NPV");
    const Real bma_npv = leg_npv(1);
    return -(libor_fraction_ * (spread_value + bma_npv)) / pure;
}

}  // namespace orvane
