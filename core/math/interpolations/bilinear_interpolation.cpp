/*
 * Passes the axes to the base class, then checks z against them and stores it contiguously, so
 * value() can step between neighbouring rows by pointer.
 */
#include "core/math/interpolations/bilinear_interpolation.hpp"

#include <utility>

namespace orvane {

BilinearInterpolation::BilinearInterpolation(std::vector<Real> x, std::vector<Real> y,
                                             const std::vector<std::vector<Real>>& z)
    : GridInterpolation2D(std::move(x), std::move(y)),
      z_(interpolation2d_detail::checked_grid(x_, y_, z, "bilinear interpolation needs at least 2 {} points, got {}",
                                              __FILE__, __LINE__)) {}

}  // namespace orvane
