// ConstantYoYOptionletVolatility: one year-on-year optionlet volatility for
// every date from the base date on and every strike in [min, max]. It has no
// maximum date. Built on a number (held in a private quote nobody can move)
// or on a live quote handle, whose changes reach the surface's observers.
#pragma once

#include <cstdint>
#include <memory>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface_base.hpp"

namespace orvane {

class ConstantYoYOptionletVolatility final : public YoYOptionletVolatilitySurface, public TermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    [[nodiscard]] static std::shared_ptr<ConstantYoYOptionletVolatility> make(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        DayCounter day_counter, const Period& observation_lag, Frequency frequency, Real volatility,
        Real min_strike, Real max_strike, bool index_is_interpolated, std::shared_ptr<Settings> settings);
    [[nodiscard]] static std::shared_ptr<ConstantYoYOptionletVolatility> with_quote(
        Handle<Quote> volatility, std::uint32_t settlement_days, Calendar calendar,
        BusinessDayConvention business_day_convention, DayCounter day_counter, const Period& observation_lag,
        Real min_strike, Real max_strike, Frequency frequency, bool index_is_interpolated,
        std::shared_ptr<Settings> settings);

    ConstantYoYOptionletVolatility(Key, YoYOptionletVolatilitySurfaceBase base, Handle<Quote> volatility,
                                   Real min_strike, Real max_strike);

    [[nodiscard]] const Observable& observable() const override { return *base_.term_structure().observable(); }

    // ---- year-on-year optionlet surface ----
    [[nodiscard]] Date base_date() const override { return base_.base_date(); }
    // The quote's value once the lag-adjusted date is on or after the base
    // date and the strike within bounds (unless extrapolating).
    [[nodiscard]] Real volatility(Date date, const Period& observation_lag, Real strike) const override;
    [[nodiscard]] Real total_variance(Date date, const Period& observation_lag, Real strike) const override;

    // ---- term structure ----
    [[nodiscard]] const TermStructureBase& base() const override { return base_.term_structure(); }
    [[nodiscard]] std::shared_ptr<Settings> settings() const override { return base_.term_structure().settings(); }
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override {
        return TermStructure::followed_settings();
    }
    // 31 December 2199: the surface has no time axis.
    [[nodiscard]] Date max_date() const override;

    [[nodiscard]] const YoYOptionletVolatilitySurfaceBase& surface_base() const noexcept { return base_; }
    [[nodiscard]] Real min_strike() const noexcept { return min_strike_; }
    [[nodiscard]] Real max_strike() const noexcept { return max_strike_; }
    [[nodiscard]] const Handle<Quote>& volatility_quote() const noexcept { return volatility_; }

private:
    YoYOptionletVolatilitySurfaceBase base_;
    Handle<Quote> volatility_;
    Real min_strike_;
    Real max_strike_;
};

}  // namespace orvane
