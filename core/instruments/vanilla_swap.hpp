// VanillaSwap: a fixed-versus-floating swap whose floating leg is built from
// an IborIndex (one IborCoupon per period of the floating schedule, each with
// its own Black pricer) and whose nominal is one value for both legs.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/instruments/fixed_vs_floating_swap.hpp"

namespace orvane {

class IborCoupon;

class VanillaSwap final : public FixedVsFloatingSwap {
    struct Key {
        explicit Key() = default;
    };

public:
    // payment_convention absent: the floating schedule's convention. Fixed
    // payments roll on the fixed schedule's calendar without lag. Errors of
    // the leg builders pass through, then "swap and index must share
    // settings" unless `settings` is the index's very object.
    [[nodiscard]] static std::shared_ptr<VanillaSwap> make(SwapType swap_type, Schedule fixed_schedule,
                                                           DayCounter fixed_day_count, Schedule float_schedule,
                                                           std::shared_ptr<IborIndex> ibor_index,
                                                           DayCounter floating_day_count, Real nominal,
                                                           Real fixed_rate, Real spread,
                                                           std::optional<BusinessDayConvention> payment_convention,
                                                           std::shared_ptr<Settings> settings);

    VanillaSwap(Key, SwapType swap_type, Schedule fixed_schedule, DayCounter fixed_day_count,
                Schedule float_schedule, std::shared_ptr<IborIndex> ibor_index, DayCounter floating_day_count,
                Real nominal, Real fixed_rate, Real spread, std::optional<BusinessDayConvention> payment_convention,
                std::shared_ptr<Settings> settings, Leg floating_leg,
                std::vector<std::shared_ptr<IborCoupon>> coupons);
};

}  // namespace orvane
