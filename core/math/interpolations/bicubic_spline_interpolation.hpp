// Bicubic spline: a natural cubic spline along each row, and per query a
// natural spline across the rows' values at x. The spline across is rebuilt
// in storage the object keeps, so a query allocates nothing; a spline is
// therefore not to be queried from two threads at once.
#pragma once

#include <optional>
#include <vector>

#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/math/interpolations/interpolation_2d.hpp"

namespace orvane {

class BicubicSpline final : public GridInterpolation2D {
public:
    // z holds one row per y node; the x axis and the rows are checked by the
    // row splines (the cubic scheme's messages).
    BicubicSpline(std::vector<Real> x, std::vector<Real> y, const std::vector<std::vector<Real>>& z);

    [[nodiscard]] Real value(Real x, Real y) const override;

private:
    std::vector<CubicInterpolation> rows_;
    // per-query scratch: the rows' values at x and the spline across them
    mutable std::vector<Real> column_;
    mutable std::optional<CubicInterpolation> across_;
};

}  // namespace orvane
