// OvernightIndexedSwap: a fixed leg against a leg of overnight-indexed
// coupons (daily compounded or averaged fixings of an OvernightIndex), on the
// fixed-versus-floating core. Both legs pay on one calendar with one lag; the
// fixed leg rolls its payments with the overnight schedule's convention, the
// overnight leg with its own payment convention.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/rate_averaging.hpp"
#include "core/instruments/fixed_vs_floating_swap.hpp"

namespace orvane {

class OvernightIndex;
class OvernightIndexedCoupon;

class OvernightIndexedSwap final : public FixedVsFloatingSwap {
public:
    // payment_calendar absent: the overnight schedule's calendar. Errors of
    // the overnight leg builder and of the core ("swap and index must share
    // settings" among them) pass through. A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<OvernightIndexedSwap> make(
        SwapType swap_type, std::vector<Real> fixed_nominals, Schedule fixed_schedule, DayCounter fixed_day_count,
        std::vector<Real> overnight_nominals, Schedule overnight_schedule,
        std::shared_ptr<const OvernightIndex> overnight_index, Real fixed_rate, Real spread,
        std::uint32_t payment_lag, BusinessDayConvention payment_convention, std::optional<Calendar> payment_calendar,
        RateAveraging averaging_method, std::shared_ptr<Settings> settings);
    // make() with the single nominal on both legs.
    [[nodiscard]] static std::shared_ptr<OvernightIndexedSwap> with_nominal(
        SwapType swap_type, Schedule fixed_schedule, DayCounter fixed_day_count, Schedule overnight_schedule,
        std::shared_ptr<const OvernightIndex> overnight_index, std::uint32_t payment_lag,
        BusinessDayConvention payment_convention, Real nominal, Real fixed_rate, Real spread,
        std::optional<Calendar> payment_calendar, RateAveraging averaging_method,
        std::shared_ptr<Settings> settings);

    // From the overnight coupons make() builds (the payment calendar
    // resolved); an empty list gives a swap without overnight coupons.
    OvernightIndexedSwap(SwapType swap_type, std::vector<Real> fixed_nominals, Schedule fixed_schedule,
                         DayCounter fixed_day_count, std::vector<Real> overnight_nominals,
                         Schedule overnight_schedule, std::shared_ptr<const OvernightIndex> overnight_index,
                         Real fixed_rate, Real spread, std::uint32_t payment_lag, Calendar payment_calendar,
                         std::shared_ptr<Settings> settings,
                         std::vector<std::shared_ptr<OvernightIndexedCoupon>> coupons);

    // The end of the accrual of the last overnight fixing: the last fixing
    // date's value date plus the index tenor on the index's maturity
    // calendar. "empty overnight leg" without coupons; "{} is not a valid
    // fixing date" when the last fixing date is not a fixing-calendar
    // business day.
    [[nodiscard]] Date last_fixing_end_date() const;
    // The last fixing date of the last overnight coupon; absent for an empty leg.
    [[nodiscard]] std::optional<Date> last_fixing_date() const noexcept { return last_fixing_date_; }

    // The fixed-versus-floating core, without the overnight details.
    [[nodiscard]] static std::shared_ptr<FixedVsFloatingSwap> into_fixed_vs_floating(
        std::shared_ptr<OvernightIndexedSwap> swap) {
        return swap;
    }

    [[nodiscard]] const std::shared_ptr<const OvernightIndex>& overnight_index() const noexcept {
        return overnight_index_;
    }
    [[nodiscard]] const Calendar& payment_calendar() const noexcept { return payment_calendar_; }
    [[nodiscard]] std::uint32_t payment_lag() const noexcept { return payment_lag_; }
    [[nodiscard]] const Leg& overnight_leg() const { return floating_leg(); }

private:
    std::optional<Date> last_fixing_date_;
    std::shared_ptr<const OvernightIndex> overnight_index_;
    Calendar payment_calendar_;
    std::uint32_t payment_lag_;
};

}  // namespace orvane
