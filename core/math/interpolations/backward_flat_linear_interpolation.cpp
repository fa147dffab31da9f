/*
 * Hands the axes to the base class first, then checks z against them and flattens it; x_ and y_
 * are the base's members, as the parameters have been moved from by then.
 */
#include "core/math/interpolations/backward_flat_linear_interpolation.hpp"

#include <utility>

namespace orvane {

BackwardflatLinearInterpolation::BackwardflatLinearInterpolation(std::vector<Real> x, std::vector<Real> y,
                                                                 const std::vector<std::vector<Real>>& z)
    : GridInterpolation2D(std::move(x), std::move(y)),
      z_(interpolation2d_detail::checked_grid(x_, y_, z,
                                              "backward-flat linear interpolation needs at least 2 {} points, got {}",
                                              __FILE__, __LINE__)) {}

}  // namespace orvane
