// Backward flat along x, linear along y: a query takes the first column whose
// node is at or beyond it (the last column beyond the grid).
#pragma once

#include <vector>

#include "core/math/interpolations/interpolation.hpp"
#include "core/math/interpolations/interpolation_2d.hpp"

namespace orvane {

class BackwardflatLinearInterpolation final : public GridInterpolation2D {
public:
    // z holds one row per y node, each with one value per x node.
    BackwardflatLinearInterpolation(std::vector<Real> x, std::vector<Real> y,
                                    const std::vector<std::vector<Real>>& z);

    [[nodiscard]] Real value(Real x, Real y) const override {
        ORV_CHECK_GRID_RANGE(x, y);
        std::size_t c = 0;
        if (x > x_.front()) {
            const std::size_t i = interpolation_detail::locate(x_, x);
            c = x == x_[i] ? i : i + 1;
        }
        const std::size_t j = interpolation_detail::locate(y_, y);
        const Real u = (y - y_[j]) / (y_[j + 1] - y_[j]);
        const std::size_t nx = x_.size();
        return z_[(j + 1) * nx + c] * u + z_[j * nx + c] * (1.0 - u);
    }

private:
    std::vector<Real> z_;  // row after row
};

}  // namespace orvane
