// BlackVarianceSurface: Black volatility over a grid of expiry dates and
// strikes. The surface stores total variance (with a zero column at the
// reference date) and interpolates it bilinearly in (time, strike); past the
// last expiry the volatility of that expiry is held flat. Beyond the strike
// grid, each end follows its own rule, reached only by extrapolating queries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/math/interpolations/bilinear_interpolation.hpp"
#include "core/math/matrix.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

// The rule of a surface beyond one end of its strike grid.
enum class StrikeExtrapolation : std::uint8_t {
    // The strike is replaced by the nearest grid strike.
    Flat = 0,
    // The strike goes to the interpolation unchanged, which refuses it unless
    // it extrapolates itself.
    Interpolator = 1,
};

class BlackVarianceSurface final : public BlackVolTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // `black_vol_matrix` holds one row per strike and one column per date.
    // Dates on or after the reference date (the first strictly after it once
    // converted to time) and strictly increasing in time; at least two
    // strictly increasing finite strikes; finite volatilities.
    [[nodiscard]] static std::shared_ptr<BlackVarianceSurface> with_strike_extrapolation(
        Date reference_date, std::optional<Calendar> calendar, std::span<const Date> dates,
        std::span<const Real> strikes, const Matrix& black_vol_matrix, DayCounter day_counter,
        StrikeExtrapolation lower_extrapolation, StrikeExtrapolation upper_extrapolation);
    // with_strike_extrapolation with Interpolator at both ends.
    [[nodiscard]] static std::shared_ptr<BlackVarianceSurface> make(Date reference_date,
                                                                    std::optional<Calendar> calendar,
                                                                    std::span<const Date> dates,
                                                                    std::span<const Real> strikes,
                                                                    const Matrix& black_vol_matrix,
                                                                    DayCounter day_counter);

    BlackVarianceSurface(Key, TermStructureBase base, BilinearInterpolation interpolation, Date max_date,
                         StrikeExtrapolation lower_extrapolation, StrikeExtrapolation upper_extrapolation);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The last input date.
    [[nodiscard]] Date max_date() const override { return max_date_; }
    // The last grid time, as the default computes it, without recomputing it
    // per query.
    [[nodiscard]] Real max_time() const override { return interpolation_.x_max(); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    // The first and last grid strikes.
    [[nodiscard]] Real min_strike() const override { return interpolation_.y_min(); }
    [[nodiscard]] Real max_strike() const override { return interpolation_.y_max(); }

    // 0 at t = 0; the bilinear variance up to the last expiry; t v(T, K) / T
    // past it, T the last expiry.
    [[nodiscard]] Real black_variance_impl(Real t, Real strike) const override;
    // sqrt(v(t') / t') with t' = t, or SMALL_TIME at t = 0.
    [[nodiscard]] Real black_vol_impl(Real t, Real strike) const override;

    // The grid: 0 and the expiry times; the strikes.
    [[nodiscard]] std::span<const Real> times() const noexcept { return interpolation_.x(); }
    [[nodiscard]] std::span<const Real> strikes() const noexcept { return interpolation_.y(); }
    [[nodiscard]] StrikeExtrapolation lower_extrapolation() const noexcept { return lower_extrapolation_; }
    [[nodiscard]] StrikeExtrapolation upper_extrapolation() const noexcept { return upper_extrapolation_; }

private:
    TermStructureBase base_;
    BilinearInterpolation interpolation_;
    Date max_date_;
    StrikeExtrapolation lower_extrapolation_;
    StrikeExtrapolation upper_extrapolation_;
};

}  // namespace orvane
