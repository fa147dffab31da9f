// KInterpolatedYoYOptionletVolatilitySurface: year-on-year optionlet
// volatilities stripped from a cap/floor price surface, one bootstrapped
// curve per quoted strike, read at a date as a slice across strikes and
// interpolated linearly in strike. The last slice is cached by its date.
//
// The cache is emptied whenever the surface's reference date moves or a
// strike curve changes (after an evaluation-date change the curves
// re-bootstrap), so a cached slice never outlives the state it was read
// from; the surface's observers hear both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/indexes/inflation_index.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/termstructures/inflation/yoy_cap_floor_term_price_surface.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_stripper.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface.hpp"
#include "core/termstructures/volatility/inflation/yoy_optionlet_volatility_surface_base.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane {

class KInterpolatedYoYOptionletVolatilitySurface final : public YoYOptionletVolatilitySurface,
                                                          public TermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // Strips `price_surface` at once with a unit-displaced year-on-year
    // cap/floor engine over `index`, `nominal_term_structure` and a fresh
    // relinkable volatility handle, which an interpolated stripper shares.
    // "surface and index must share settings" unless `index` holds the very
    // `settings` object.
    [[nodiscard]] static std::shared_ptr<KInterpolatedYoYOptionletVolatilitySurface> make(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        DayCounter day_counter, const Period& observation_lag,
        std::shared_ptr<const YoYCapFloorTermPriceSurface> price_surface, Real slope,
        std::shared_ptr<const YoYInflationIndex> index, Handle<YieldTermStructure> nominal_term_structure,
        std::shared_ptr<Settings> settings);
    // As make, with the caller's engine and stripper: the engine must read
    // its volatility through the handle the stripper relinks. "surface and
    // index must share settings" unless the price surface's index holds the
    // very `settings` object; "surface and engine must share settings" when
    // `engine` is a year-on-year cap/floor engine over an index on another
    // Settings object; then the stripper's initialize error is returned.
    [[nodiscard]] static std::shared_ptr<KInterpolatedYoYOptionletVolatilitySurface> with_stripper(
        std::uint32_t settlement_days, Calendar calendar, BusinessDayConvention business_day_convention,
        DayCounter day_counter, const Period& observation_lag,
        std::shared_ptr<const YoYCapFloorTermPriceSurface> price_surface, Real slope,
        std::shared_ptr<PricingEngine> engine, std::shared_ptr<YoYOptionletStripper> stripper,
        std::shared_ptr<Settings> settings);

    KInterpolatedYoYOptionletVolatilitySurface(Key, YoYOptionletVolatilitySurfaceBase base,
                                               std::shared_ptr<const YoYCapFloorTermPriceSurface> price_surface,
                                               std::shared_ptr<PricingEngine> engine,
                                               std::shared_ptr<YoYOptionletStripper> stripper, Real slope);

    [[nodiscard]] const Observable& observable() const override { return *observable_; }

    // ---- year-on-year optionlet surface ----
    // The reference date moved back by the surface's lag, at the start of
    // its inflation period.
    [[nodiscard]] Date base_date() const override { return base_.base_date(); }
    // The date moved back by `observation_lag` to the start of its inflation
    // period; the range check (strikes of the price surface, max_date());
    // the slice at the reference date plus the date's whole years and
    // remaining days; the slice's linear value at the strike, continued past
    // the end strikes when extrapolation is enabled.
    [[nodiscard]] Real volatility(Date date, const Period& observation_lag, Real strike) const override;
    [[nodiscard]] Real total_variance(Date date, const Period& observation_lag, Real strike) const override;
    // volatility with the surface's own observation lag.
    [[nodiscard]] Real volatility(Date date, Real strike) const;

    // ---- term structure ----
    [[nodiscard]] const TermStructureBase& base() const override { return base_.term_structure(); }
    [[nodiscard]] std::shared_ptr<Settings> settings() const override { return base_.term_structure().settings(); }
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override {
        return TermStructure::followed_settings();
    }
    // The reference date plus the price surface's last maturity; the null
    // date when the reference date cannot be had.
    [[nodiscard]] Date max_date() const override;

    // Reads the stripper's slice at `date` unless the cache holds it.
    void update_slice(Date date) const;
    // The cached strikes and volatilities after update_slice(date).
    [[nodiscard]] std::pair<std::vector<Real>, std::vector<Real>> d_slice(Date date) const;

    [[nodiscard]] Real min_strike() const { return stripper_->min_strike(); }
    [[nodiscard]] Real max_strike() const { return stripper_->max_strike(); }
    [[nodiscard]] const YoYOptionletVolatilitySurfaceBase& surface_base() const noexcept { return base_; }
    [[nodiscard]] const std::shared_ptr<YoYOptionletStripper>& stripper() const noexcept { return stripper_; }
    [[nodiscard]] const std::shared_ptr<PricingEngine>& engine() const noexcept { return engine_; }
    [[nodiscard]] const std::shared_ptr<const YoYCapFloorTermPriceSurface>& price_surface() const noexcept {
        return price_surface_;
    }
    [[nodiscard]] Real slope() const noexcept { return slope_; }
    // The date of the cached slice, if any.
    [[nodiscard]] std::optional<Date> cached_slice_date() const { return cache_->borrow()->date; }

private:
    struct SliceCache {
        std::optional<Date> date;
        std::optional<LinearInterpolation> interpolation;
        // What a query derives from the reference date alone, and the last
        // lag-adjusted date with its slice date: a repeated query skips the
        // date arithmetic. Emptied with the slice.
        std::optional<Date> reference;
        Date base_date;
        Date max_date;
        std::optional<Date> adjusted;
        void clear() { *this = SliceCache(); }
    };
    // The slice date of a lag-adjusted date.
    [[nodiscard]] Date slice_date(Date adjusted) const;

    YoYOptionletVolatilitySurfaceBase base_;
    std::shared_ptr<const YoYCapFloorTermPriceSurface> price_surface_;
    std::shared_ptr<PricingEngine> engine_;
    std::shared_ptr<YoYOptionletStripper> stripper_;
    Real slope_;
    std::shared_ptr<Cell<SliceCache>> cache_;
    std::shared_ptr<const Observable> observable_;
    // Empties the cache, then tells the surface's observers.
    ResetThenNotify::CellPtr invalidator_;
};

}  // namespace orvane
