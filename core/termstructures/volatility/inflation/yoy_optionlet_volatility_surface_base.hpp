// YoYOptionletVolatilitySurfaceBase: the state and the date rules every
// year-on-year optionlet volatility surface shares. A query's fixing date is
// moved back by the observation lag and, for an index that is not
// interpolated, onto the first day of its inflation period ("observed")
// before the surface is read; variances run from the base date, the
// reference date moved back by the surface's own lag and then observed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/termstructures/term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class YoYOptionletVolatilitySurfaceBase {
public:
    // A reference date following the evaluation date of `settings`,
    // `settlement_days` business days of `calendar` later.
    YoYOptionletVolatilitySurfaceBase(std::uint32_t settlement_days, Calendar calendar,
                                      BusinessDayConvention business_day_convention,
                                      std::optional<DayCounter> day_counter, const Period& observation_lag,
                                      Frequency frequency, bool index_is_interpolated,
                                      std::shared_ptr<Settings> settings);

    YoYOptionletVolatilitySurfaceBase(YoYOptionletVolatilitySurfaceBase&&) noexcept = default;
    YoYOptionletVolatilitySurfaceBase& operator=(YoYOptionletVolatilitySurfaceBase&&) noexcept = default;

    [[nodiscard]] const TermStructureBase& term_structure() const noexcept { return term_structure_; }
    [[nodiscard]] const Period& observation_lag() const noexcept { return observation_lag_; }
    [[nodiscard]] Frequency frequency() const noexcept { return frequency_; }
    [[nodiscard]] bool index_is_interpolated() const noexcept { return index_is_interpolated_; }
    [[nodiscard]] BusinessDayConvention business_day_convention() const noexcept { return business_day_convention_; }

    [[nodiscard]] Date reference_date() const { return term_structure_.reference_date(); }
    // "no day counter provided for this term structure" without one.
    [[nodiscard]] const DayCounter& require_day_counter() const;

    // The date itself for an interpolated index, else the first day of its
    // inflation period; the period lookup's error passes through.
    [[nodiscard]] Date observed(Date date) const;
    // `date` moved back by `lag` (plain date arithmetic), then observed.
    [[nodiscard]] Date lag_adjusted(Date date, const Period& lag) const;
    // The reference date moved back by the observation lag, then observed.
    [[nodiscard]] Date base_date() const;
    // Refuses a date before base_date() always; a date after `max_date` and
    // a strike outside [min_strike, max_strike] unless extrapolation is
    // enabled on the surface.
    void check_range(Date date, Date max_date, Real strike, Real min_strike, Real max_strike) const;
    // check_range with the base date already at hand.
    void check_range(Date date, Date base_date, Date max_date, Real strike, Real min_strike, Real max_strike) const;
    // The year fraction from base_date() to the lag-adjusted date: "day
    // counter not provided for this volatility surface" without a day counter.
    [[nodiscard]] Real time_from_base(Date date, const Period& lag) const;
    // The year fraction from the reference date to `date`.
    [[nodiscard]] Real time_from_reference(Date date) const;

private:
    TermStructureBase term_structure_;
    Period observation_lag_;
    Frequency frequency_;
    bool index_is_interpolated_;
    BusinessDayConvention business_day_convention_;
};

}  // namespace orvane
