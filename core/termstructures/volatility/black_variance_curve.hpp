// BlackVarianceCurve: a term structure of Black volatility without a strike
// dimension. Total variance is interpolated linearly between the expiries (and
// from a pinned zero at the reference date); past the last expiry a chosen
// rule applies, reached only by extrapolating queries.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

// The rule past the last expiry of a variance curve.
enum class BlackVolTimeExtrapolation : std::uint8_t {
    // The volatility of the last expiry held flat.
    FlatVolatility = 0,
    // Refused: every query past the last expiry fails.
    UseInterpolator = 1,
    // The last segment of total variance extended.
    LinearVariance = 2,
};

// v1 + (t - t1) (v2 - v1) / (t2 - t1) for t past t2 > t1, refusing t <= 0,
// t <= t2, t2 <= t1 and v2 < v1 in that order.
[[nodiscard]] Real linear_extrapolation(Real t, Real t1, Real t2, Real v1, Real v2);

class BlackVarianceCurve final : public BlackVolTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // One volatility per date; dates strictly after the reference date and
    // strictly increasing in time under the day counter. With
    // force_monotone_variance the total variance must not decrease from node
    // to node. No calendar: option_date_from_tenor fails.
    [[nodiscard]] static std::shared_ptr<BlackVarianceCurve> with_interpolator(
        Date reference_date, std::span<const Date> dates, std::span<const Real> black_vol_curve,
        DayCounter day_counter, bool force_monotone_variance, BlackVolTimeExtrapolation time_extrapolation);

    BlackVarianceCurve(Key, TermStructureBase base, LinearInterpolation interpolation, Date max_date,
                       BlackVolTimeExtrapolation time_extrapolation);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The last input date.
    [[nodiscard]] Date max_date() const override { return max_date_; }
    // The last node time, as the default computes it, without recomputing it
    // per query.
    [[nodiscard]] Real max_time() const override { return interpolation_.x().back(); }
    [[nodiscard]] BusinessDayConvention business_day_convention() const override {
        return BusinessDayConvention::Following;
    }
    [[nodiscard]] Real min_strike() const override { return -MAX_REAL; }
    [[nodiscard]] Real max_strike() const override { return MAX_REAL; }

    // sqrt(v(t') / t') with t' = t, or SMALL_TIME at t = 0; the strike is
    // ignored.
    [[nodiscard]] Real black_vol_impl(Real t, Real strike) const override;
    // The interpolated variance up to the last node, the extrapolation rule
    // past it; the strike is ignored.
    [[nodiscard]] Real black_variance_impl(Real t, Real strike) const override;

    // The node times and total variances, the pinned (0, 0) first.
    [[nodiscard]] std::span<const Real> times() const noexcept { return interpolation_.x(); }
    [[nodiscard]] std::span<const Real> variances() const noexcept { return interpolation_.y(); }
    [[nodiscard]] BlackVolTimeExtrapolation time_extrapolation() const noexcept { return time_extrapolation_; }

private:
    [[nodiscard]] Real extrapolated_variance(Real t) const;

    TermStructureBase base_;
    LinearInterpolation interpolation_;
    Date max_date_;
    BlackVolTimeExtrapolation time_extrapolation_;
};

}  // namespace orvane
