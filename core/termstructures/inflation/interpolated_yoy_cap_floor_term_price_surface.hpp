// InterpolatedYoYCapFloorTermPriceSurface: the year-on-year cap/floor price
// surface over bicubic price splines in (maturity time, strike).
//
// Construction only validates and stores the quotes. The first query runs
// two stages, each kept for good once it succeeds:
//   1. the intersection: cap and floor price splines and, per quoted
//      maturity, the strike where they cross (the ATM year-on-year swap
//      rate), with a cubic ATM curve through those rates;
//   2. the fitted year-on-year curve: one year-on-year swap helper per whole
//      year up to the last maturity, quoted on the ATM curve, bootstrapped
//      and required to reprice every helper.
// A failed stage keeps nothing and runs again on the next query. Neither
// cache is cleared afterwards, whatever changes (the evaluation date moves
// the reference date, and so the times, but not the cached nodes).
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/math/interpolations/bicubic_spline_interpolation.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/termstructures/inflation/yoy_cap_floor_term_price_surface.hpp"

namespace orvane {

class InterpolatedYoYCapFloorTermPriceSurface final : public YoYCapFloorTermPriceSurface {
    struct Key {
        explicit Key() = default;
    };

public:
    // YoYCapFloorTermPriceSurfaceBase::make, both caches empty.
    [[nodiscard]] static std::shared_ptr<InterpolatedYoYCapFloorTermPriceSurface> make(
        std::uint32_t fixing_days, const Period& observation_lag, std::shared_ptr<const YoYInflationIndex> yoy_index,
        bool index_is_interpolated, Handle<YieldTermStructure> nominal_term_structure, DayCounter day_counter,
        Calendar calendar, BusinessDayConvention business_day_convention, std::vector<Real> cap_strikes,
        std::vector<Real> floor_strikes, std::vector<Period> maturities, Matrix cap_prices, Matrix floor_prices,
        std::shared_ptr<Settings> settings);

    InterpolatedYoYCapFloorTermPriceSurface(Key, YoYCapFloorTermPriceSurfaceBase base);

    // Runs the stages not yet cached: the intersection, then the fitted
    // curve. Errors: the reference date's and the day counter's, the
    // splines', the nominal curve's, "cap/floor intersection finding failed
    // at t = {}, error msg: {}", the helpers' and the bootstrap's, "could
    // not reprice helper {}, data {}, implied quote {}".
    void calculate() const;
    // Whether each stage is cached.
    [[nodiscard]] bool has_intersection() const { return intersection_->borrow()->has_value(); }
    [[nodiscard]] bool has_fitted_curve() const { return fitted_->borrow()->get() != nullptr; }

    // ---- term structure ----
    [[nodiscard]] const YoYCapFloorTermPriceSurfaceBase& price_surface_base() const override { return base_; }
    // Calculates (ignoring a failure); the fitted curve's max date when it
    // exists, else the reference date (null without an evaluation date).
    [[nodiscard]] Date max_date() const override;

    // ---- surface ----
    [[nodiscard]] std::pair<std::vector<Real>, std::vector<Real>> atm_yoy_swap_time_rates() const override;
    [[nodiscard]] std::pair<std::vector<Date>, std::vector<Real>> atm_yoy_swap_date_rates() const override;
    // A strike above the ATM swap rate at `date` (extrapolated) reads the
    // cap spline, any other the floor spline.
    [[nodiscard]] Real price(Date date, Real strike) const override;
    // The spline at (time of `date`, strike), extrapolated beyond the grid.
    [[nodiscard]] Real cap_price(Date date, Real strike) const override;
    [[nodiscard]] Real floor_price(Date date, Real strike) const override;
    // The ATM curve at the time of `date`; without extrapolation a time
    // outside the nodes fails with "atm yoy swap rate time ({}) outside the
    // curve range [{}, {}]: extrapolation not allowed".
    [[nodiscard]] Real atm_yoy_swap_rate(Date date, bool extrapolate) const override;
    [[nodiscard]] Real atm_yoy_rate(Date date, std::optional<Period> observation_lag,
                                    bool extrapolate) const override;
    [[nodiscard]] std::shared_ptr<YoYInflationTermStructure> yoy_ts() const override;
    [[nodiscard]] Date base_date() const override;

private:
    // The cap/floor intersection cache.
    struct Intersection {
        BicubicSpline cap_prices;
        BicubicSpline floor_prices;
        std::vector<Real> times;
        std::vector<Date> dates;
        std::vector<Real> rates;
        CubicInterpolation atm_curve;
    };

    [[nodiscard]] Intersection intersect() const;
    [[nodiscard]] std::shared_ptr<YoYInflationTermStructure> fit_curve(const Intersection& intersection) const;
    [[nodiscard]] Real atm_rate_at(const Intersection& intersection, Date date, bool extrapolate) const;
    // The ATM curve at time t, range-checked unless extrapolating.
    [[nodiscard]] static Real atm_rate_at_time(const Intersection& intersection, Real t, bool extrapolate);

    YoYCapFloorTermPriceSurfaceBase base_;
    std::unique_ptr<Cell<std::optional<Intersection>>> intersection_;
    std::unique_ptr<Cell<std::shared_ptr<YoYInflationTermStructure>>> fitted_;
};

}  // namespace orvane
