// InterpolatedSwaptionVolatilityCube: the swaption smile cube that adds
// interpolated volatility spreads to an at-the-money surface. Per strike
// spread, the quoted spreads are interpolated bilinearly over the cube's
// (swap length, option time) grid, extending the boundary cells linearly. A
// query at (t, L, K) builds the smile at the rounded swap length (whole
// months) and at the exercise time of the adjusted fixing date: strikes are
// the at-the-money strike plus each spread, volatilities the at-the-money
// volatility plus each interpolated spread; the smile is linear in strike.
//
// Lazy layer: any notification of an input marks the interpolators stale;
// the next query rebuilds them from the current quote values. The
// at-the-money strike, volatility and shift are read at every query.
#pragma once

#include <memory>
#include <vector>

#include "core/math/interpolations/bilinear_interpolation.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/lazy_object.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_cube.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_discrete.hpp"
#include "core/termstructures/volatility/swaption/swaption_volatility_structure.hpp"

namespace orvane {

// Marks the cube's interpolators stale and tells nobody (the base's updater
// already tells the cube's observers).
using CubeUpdater = DiscreteUpdater;

class InterpolatedSwaptionVolatilityCube final : public SwaptionVolatilityStructure, public SwaptionCubeSmileSection {
    struct Key {
        explicit Key() = default;
    };

public:
    // The base's checks (SwaptionVolatilityCube::make), then a first build of
    // the interpolators: at least two option and two swap tenors ("bilinear
    // interpolation needs at least 2 {} points, got {}") and finite spreads.
    [[nodiscard]] static std::shared_ptr<InterpolatedSwaptionVolatilityCube> make(
        Handle<SwaptionVolatilityStructure> atm_vol, std::vector<Period> option_tenors,
        std::vector<Period> swap_tenors, std::vector<Real> strike_spreads,
        SwaptionVolatilityCube::QuoteRows vol_spreads,
        std::shared_ptr<SwapIndex> swap_index_base, std::shared_ptr<SwapIndex> short_swap_index_base,
        bool vega_weighted_smile_fit, std::shared_ptr<Settings> settings);

    // One interpolator per strike spread from the current quote values.
    [[nodiscard]] static std::vector<BilinearInterpolation> build_interpolators(const SwaptionVolatilityCube& cube);

    InterpolatedSwaptionVolatilityCube(Key, SwaptionVolatilityCube cube,
                                       std::vector<BilinearInterpolation> interpolators);

    [[nodiscard]] const TermStructureBase& base() const override { return cube_.base(); }
    [[nodiscard]] const Observable& observable() const override { return cube_.observable(); }
    [[nodiscard]] Date max_date() const override { return cube_.max_date(); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return cube_.business_day_convention();
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // The volatility of smile_section_impl(option_time, swap_length) at `strike`.
    [[nodiscard]] Real volatility_impl(Real option_time, Real swap_length, Real strike) const override;
    [[nodiscard]] Period max_swap_tenor() const override { return cube_.max_swap_tenor(); }
    // The at-the-money surface's type; ShiftedLognormal when its handle is empty.
    [[nodiscard]] VolatilityType volatility_type() const override;
    [[nodiscard]] Real shift_impl(Real option_time, Real swap_length) const override {
        return cube_.shift_impl(option_time, swap_length);
    }

    // An InterpolatedSmileSection at (option_time, swap_length), new at every
    // call.
    [[nodiscard]] std::shared_ptr<SmileSection> smile_section_impl(Real option_time,
                                                                   Real swap_length) const override;
    // Brings the interpolators up to date; a failed rebuild keeps the
    // previous ones and is tried again by the next query.
    void calculate() const;

    [[nodiscard]] const SwaptionVolatilityCube& cube() const noexcept { return cube_; }

private:
    SwaptionVolatilityCube cube_;
    LazyCell lazy_;
    std::shared_ptr<Cell<CubeUpdater>> updater_;
    mutable Cell<std::vector<BilinearInterpolation>> interpolators_;
};

}  // namespace orvane
