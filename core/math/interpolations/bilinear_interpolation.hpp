// Bilinear interpolation on a rectangular grid; with extrapolation the edge
// cells continue linearly.
#pragma once

#include <vector>

#include "core/math/interpolations/interpolation.hpp"
#include "core/math/interpolations/interpolation_2d.hpp"

namespace orvane {

class BilinearInterpolation final : public GridInterpolation2D {
public:
    // z holds one row per y node, each with one value per x node.
    BilinearInterpolation(std::vector<Real> x, std::vector<Real> y, const std::vector<std::vector<Real>>& z);

    [[nodiscard]] Real value(Real x, Real y) const override {
        ORV_CHECK_GRID_RANGE(x, y);
        const std::size_t i = interpolation_detail::locate(x_, x);
        const std::size_t j = interpolation_detail::locate(y_, y);
        const std::size_t nx = x_.size();
        const Real t = (x - x_[i]) / (x_[i + 1] - x_[i]);
        const Real u = (y - y_[j]) / (y_[j + 1] - y_[j]);
        const Real* lo = &z_[j * nx];
        const Real* hi = lo + nx;
        return hi[i + 1] * t * u + (hi[i] * (1.0 - t) * u + (lo[i] * (1.0 - t) * (1.0 - u) + lo[i + 1] * t * (1.0 - u)));
    }

private:
    std::vector<Real> z_;  // row after row
};

}  // namespace orvane
