// OptionletCubicSmile: the caplet smile of one expiry as a cubic spline in
// strike through given (strike, volatility) nodes: natural with fewer than
// four strikes, Lagrange end conditions from four on; the end pieces are
// continued beyond the nodes and a negative spline value answers 0.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/termstructures/volatility/smile_section.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/types.hpp"

namespace orvane {

class OptionletCubicSmile final : public SmileSection {
    struct Key {
        explicit Key() = default;
    };

public:
    // "smile exercise time must be positive" unless the time is finite and
    // positive; the spline's errors (too few points, strikes not increasing,
    // non-finite values) pass through. Day counter Actual/365 (Fixed), no
    // reference date.
    [[nodiscard]] static std::shared_ptr<OptionletCubicSmile> make(std::vector<Real> strikes,
                                                                   std::vector<Real> volatilities,
                                                                   VolatilityType volatility_type,
                                                                   Real exercise_time, Real shift);

    OptionletCubicSmile(Key, SmileSectionBase base, CubicInterpolation spline);

    // "smile strike must be finite", "interpolated smile volatility must be
    // finite"; max(spline value, 0).
    [[nodiscard]] Real volatility_impl(Real strike) const override;
    [[nodiscard]] Real min_strike() const override { return spline_.x().front(); }
    [[nodiscard]] Real max_strike() const override { return spline_.x().back(); }
    [[nodiscard]] std::optional<Real> atm_level() const override { return std::nullopt; }

    [[nodiscard]] const CubicInterpolation& spline() const noexcept { return spline_; }

private:
    CubicInterpolation spline_;
};

}  // namespace orvane
