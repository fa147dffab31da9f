// InterpolatedYoYOptionletVolatilityCurve: year-on-year optionlet
// volatilities on dated nodes, linear in time from the reference date, for
// one strike band. The first node is meant to sit on the base date; the base
// level is read there, continuing the first segment when it does not. The
// interpolation never extrapolates: a time inside the maximum date but past
// the last node fails with the interpolation's range error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface_base.hpp"

namespace orvane {

// The interpolated value inside [first node, last node]; outside, the nearer
// end node's value continued along its end segment's slope.
[[nodiscard]] Real extended_value(const LinearInterpolation& interpolation, Real x);

// The latest date a node surface answers for: the reference date advanced on
// the calendar by ceil(last node time) whole years (no end-of-month rule),
// 31 December 2199 when that would leave the date range.
[[nodiscard]] Date yoy_node_max_date(const Calendar& calendar, BusinessDayConvention convention, Date reference,
                                     Real last_time);

class InterpolatedYoYOptionletVolatilityCurve final : public YoYOptionletVolatilitySurface, public TermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // "must have same number of dates and vols: {} vs {}", "must have at
    // least two dates: {}"; then the node times from the reference date
    // (it needs the evaluation date; unsorted dates fail) and the base level.
    [[nodiscard]] static std::shared_ptr<InterpolatedYoYOptionletVolatilityCurve> make(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        DayCounter day_counter, const Period& observation_lag, Frequency frequency, Real min_strike,
        Real max_strike, bool index_is_interpolated, std::vector<Date> dates, std::vector<Real> volatilities,
        std::shared_ptr<Settings> settings);

    InterpolatedYoYOptionletVolatilityCurve(Key, YoYOptionletVolatilitySurfaceBase base, std::vector<Date> dates,
                                            std::vector<Real> times, std::vector<Real> volatilities,
                                            Real min_strike, Real max_strike);

    [[nodiscard]] const Observable& observable() const override { return *base_.term_structure().observable(); }

    // ---- year-on-year optionlet surface ----
    [[nodiscard]] Date base_date() const override { return base_.base_date(); }
    [[nodiscard]] Real volatility(Date date, const Period& observation_lag, Real strike) const override;
    [[nodiscard]] Real total_variance(Date date, const Period& observation_lag, Real strike) const override;
    [[nodiscard]] Real base_level() const override;

    // ---- term structure ----
    [[nodiscard]] const TermStructureBase& base() const override { return base_.term_structure(); }
    [[nodiscard]] std::shared_ptr<Settings> settings() const override { return base_.term_structure().settings(); }
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override {
        return TermStructure::followed_settings();
    }
    // yoy_node_max_date over the last node; the last node date when the
    // reference date cannot be had.
    [[nodiscard]] Date max_date() const override;

    [[nodiscard]] const YoYOptionletVolatilitySurfaceBase& surface_base() const noexcept { return base_; }
    [[nodiscard]] Real min_strike() const noexcept { return min_strike_; }
    [[nodiscard]] Real max_strike() const noexcept { return max_strike_; }
    [[nodiscard]] const std::vector<Date>& dates() const noexcept { return dates_; }
    [[nodiscard]] std::span<const Real> times() const noexcept { return interpolation_.x(); }
    [[nodiscard]] std::span<const Real> volatilities() const noexcept { return interpolation_.y(); }

private:
    YoYOptionletVolatilitySurfaceBase base_;
    LinearInterpolation interpolation_;
    std::vector<Date> dates_;
    std::optional<Real> base_level_;
    Real min_strike_;
    Real max_strike_;
};

}  // namespace orvane
