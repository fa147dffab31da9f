// YoYCapFloorTermPriceSurface: quoted year-on-year cap and floor prices by
// maturity and strike, from which at-the-money year-on-year swap rates and a
// fitted year-on-year curve are derived, and from which year-on-year
// optionlet volatilities are stripped.
//
// YoYCapFloorTermPriceSurfaceBase is the validated quote grid every surface
// embeds; the interface answers its grid, strike and tenor questions from it
// once, here, and leaves prices, ATM rates and the fitted curve to the
// implementation. A reference date plus a period is plain calendar addition
// (no business-day roll); the reference date follows the evaluation date.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/indexes/inflation_index.hpp"
#include "core/math/matrix.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;
class YoYInflationTermStructure;

class YoYCapFloorTermPriceSurfaceBase {
public:
    // "surface and index must share settings" unless the index holds the
    // very `settings` object; "surface and nominal curve must share
    // settings" when the curve behind a non-empty nominal handle moves on
    // another Settings object. Then validates the grid, in this order: "not
    // enough floor strikes", "not enough cap strikes", "not enough
    // maturities" (fewer than 2 each);
    // "floor strikes vs floor price rows not equal", "cap strikes vs cap
    // price rows not equal", "maturities vs floor price columns not equal",
    // "maturities vs cap price columns not equal"; then per maturity column
    // "non-positive maturities", "non-increasing maturities", down the floor
    // column "non-positive floor price: {}" and "non-increasing floor
    // prices: ..." (the maturity, both strikes and both prices), down the
    // cap column "non-positive cap price: {}" and "non-decreasing cap
    // prices: ..."; then the strike union (the floor strikes,
    // then each cap strike above the last floor strike + 1e-7) must have 3
    // strikes ("overall not enough strikes") and increase strictly
    // ("cfStrikes not increasing"). The reference date moves with the
    // evaluation date of `settings` (no settlement days, `calendar`). A null
    // index or Settings is a fatal fault.
    [[nodiscard]] static YoYCapFloorTermPriceSurfaceBase make(
        std::uint32_t fixing_days, const Period& observation_lag, std::shared_ptr<const YoYInflationIndex> yoy_index,
        bool index_is_interpolated, Handle<YieldTermStructure> nominal_term_structure, DayCounter day_counter,
        Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Real> cap_strikes,
        std::vector<Real> floor_strikes, std::vector<Period> maturities, Matrix cap_prices, Matrix floor_prices,
        std::shared_ptr<Settings> settings);

    YoYCapFloorTermPriceSurfaceBase(YoYCapFloorTermPriceSurfaceBase&&) noexcept = default;
    YoYCapFloorTermPriceSurfaceBase& operator=(YoYCapFloorTermPriceSurfaceBase&&) noexcept = default;

    [[nodiscard]] const std::vector<Real>& cap_strikes() const noexcept { return cap_strikes_; }
    [[nodiscard]] const std::vector<Real>& floor_strikes() const noexcept { return floor_strikes_; }
    [[nodiscard]] const std::vector<Period>& maturities() const noexcept { return maturities_; }
    // Rows: cap (floor) strikes; columns: maturities.
    [[nodiscard]] const Matrix& cap_prices() const noexcept { return cap_prices_; }
    [[nodiscard]] const Matrix& floor_prices() const noexcept { return floor_prices_; }
    // The strike union, strictly increasing, at least three.
    [[nodiscard]] const std::vector<Real>& strikes() const noexcept { return strikes_; }
    [[nodiscard]] const TermStructureBase& term_structure() const noexcept { return term_structure_; }
    [[nodiscard]] const Period& observation_lag() const noexcept { return observation_lag_; }
    [[nodiscard]] const std::shared_ptr<const YoYInflationIndex>& yoy_index() const noexcept { return yoy_index_; }
    [[nodiscard]] const Handle<YieldTermStructure>& nominal_term_structure() const noexcept {
        return nominal_term_structure_;
    }
    [[nodiscard]] const std::shared_ptr<Settings>& settings() const noexcept { return settings_; }
    [[nodiscard]] std::uint32_t fixing_days() const noexcept { return fixing_days_; }
    [[nodiscard]] bool index_is_interpolated() const noexcept { return index_is_interpolated_; }
    [[nodiscard]] BusinessDayConvention business_day_convention() const noexcept { return business_day_convention_; }

private:
    YoYCapFloorTermPriceSurfaceBase(TermStructureBase term_structure, std::uint32_t fixing_days,
                                    const Period& observation_lag,
                                    std::shared_ptr<const YoYInflationIndex> yoy_index, bool index_is_interpolated,
                                    Handle<YieldTermStructure> nominal_term_structure,
                                    BusinessDayConvention business_day_convention, std::vector<Real> cap_strikes,
                                    std::vector<Real> floor_strikes, std::vector<Period> maturities,
                                    Matrix cap_prices, Matrix floor_prices, std::vector<Real> strikes,
                                    std::shared_ptr<Settings> settings);

    std::vector<Real> cap_strikes_;
    std::vector<Real> floor_strikes_;
    std::vector<Period> maturities_;
    Matrix cap_prices_;
    Matrix floor_prices_;
    std::vector<Real> strikes_;
    TermStructureBase term_structure_;
    Period observation_lag_;
    std::shared_ptr<const YoYInflationIndex> yoy_index_;
    Handle<YieldTermStructure> nominal_term_structure_;
    std::shared_ptr<Settings> settings_;
    std::uint32_t fixing_days_;
    bool index_is_interpolated_;
    BusinessDayConvention business_day_convention_;
};

class YoYCapFloorTermPriceSurface : public TermStructure {
public:
    // ---- supplied by the implementation ----
    [[nodiscard]] virtual const YoYCapFloorTermPriceSurfaceBase& price_surface_base() const = 0;

    // ATM year-on-year swap rates, one per quoted maturity.
    [[nodiscard]] virtual std::pair<std::vector<Real>, std::vector<Real>> atm_yoy_swap_time_rates() const = 0;
    [[nodiscard]] virtual std::pair<std::vector<Date>, std::vector<Real>> atm_yoy_swap_date_rates() const = 0;
    // The cap price above the ATM swap rate at `date`, else the floor price.
    [[nodiscard]] virtual Real price(Date date, Real strike) const = 0;
    [[nodiscard]] virtual Real cap_price(Date date, Real strike) const = 0;
    [[nodiscard]] virtual Real floor_price(Date date, Real strike) const = 0;
    [[nodiscard]] virtual Real atm_yoy_swap_rate(Date date, bool extrapolate) const = 0;
    // The fitted year-on-year curve's rate at `date` moved back by
    // `observation_lag` (absent: the surface's own).
    [[nodiscard]] virtual Real atm_yoy_rate(Date date, std::optional<Period> observation_lag,
                                            bool extrapolate) const = 0;
    // The fitted year-on-year curve.
    [[nodiscard]] virtual std::shared_ptr<YoYInflationTermStructure> yoy_ts() const = 0;
    [[nodiscard]] virtual Date base_date() const = 0;

    // ---- defaults, read from the base record ----
    [[nodiscard]] const TermStructureBase& base() const override { return price_surface_base().term_structure(); }

    [[nodiscard]] virtual bool index_is_interpolated() const { return price_surface_base().index_is_interpolated(); }
    [[nodiscard]] virtual Period observation_lag() const { return price_surface_base().observation_lag(); }
    [[nodiscard]] virtual Frequency frequency() const { return price_surface_base().yoy_index()->frequency(); }
    [[nodiscard]] virtual BusinessDayConvention business_day_convention() const {
        return price_surface_base().business_day_convention();
    }
    [[nodiscard]] virtual std::uint32_t fixing_days() const { return price_surface_base().fixing_days(); }
    [[nodiscard]] virtual std::shared_ptr<const YoYInflationIndex> yoy_index() const {
        return price_surface_base().yoy_index();
    }
    [[nodiscard]] virtual const std::vector<Real>& strikes() const { return price_surface_base().strikes(); }
    [[nodiscard]] virtual const std::vector<Real>& cap_strikes() const { return price_surface_base().cap_strikes(); }
    [[nodiscard]] virtual const std::vector<Real>& floor_strikes() const {
        return price_surface_base().floor_strikes();
    }
    [[nodiscard]] virtual const std::vector<Period>& maturities() const { return price_surface_base().maturities(); }
    [[nodiscard]] virtual Real min_strike() const { return strikes().front(); }
    [[nodiscard]] virtual Real max_strike() const { return strikes().back(); }
    // The reference date plus the first (last) maturity; the reference
    // date's error otherwise.
    [[nodiscard]] virtual Date min_maturity() const;
    [[nodiscard]] virtual Date max_maturity() const;
    // The reference date plus `tenor`.
    [[nodiscard]] virtual Date yoy_option_date_from_tenor(const Period& tenor) const;
    // min_strike() <= strike <= max_strike().
    [[nodiscard]] virtual bool check_strike(Real strike) const;
    // reference + first maturity <= date <= reference + last maturity.
    [[nodiscard]] virtual bool check_maturity(Date date) const;

    // The date forms at yoy_option_date_from_tenor(tenor).
    [[nodiscard]] virtual Real price_by_tenor(const Period& tenor, Real strike) const;
    [[nodiscard]] virtual Real cap_price_by_tenor(const Period& tenor, Real strike) const;
    [[nodiscard]] virtual Real floor_price_by_tenor(const Period& tenor, Real strike) const;
    [[nodiscard]] virtual Real atm_yoy_swap_rate_by_tenor(const Period& tenor, bool extrapolate) const;
    [[nodiscard]] virtual Real atm_yoy_rate_by_tenor(const Period& tenor,
                                                     std::optional<Period> observation_lag,
                                                     bool extrapolate) const;

protected:
    YoYCapFloorTermPriceSurface() = default;
    YoYCapFloorTermPriceSurface(const YoYCapFloorTermPriceSurface&) = default;
    YoYCapFloorTermPriceSurface& operator=(const YoYCapFloorTermPriceSurface&) = default;
};

}  // namespace orvane
