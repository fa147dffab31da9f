/*
 * Refuses bad input for grid interpolation, both when a grid is built and when a point is
 * evaluated. At build time the two axes are checked first, then the shape and values of z, and the
 * rows come back as one flat vector. At evaluation time a point is refused if it is NaN, or if it
 * lies off the grid while extrapolation is off.
 */
#include "core/math/interpolations/interpolation2d.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

void GridInterpolation2D::check_outside(Real x, Real y) const {
    ORV_REQUIRE(!std::isnan(x) && !std::isnan(y), "interpolation cannot be evaluated at NaN");
    // NaN has to be ruled out before this line, because the flag alone would let it through.
    if (allow_extrapolation_ || in_grid(x, y)) return;
    ORV_FAIL("interpolation range is [{}, {}] x [{}, {}]: extrapolation at ({}, {}) not allowed", x_.front(),
             x_.back(), y_.front(), y_.back(), x, y);
}

namespace interpolation2d_detail {

namespace {

void check_axis(std::span<const Real> axis, const char* name, const char* count_message) {
    ORV_REQUIRE(axis.size() >= 2, count_message, name, axis.size());
    for (Real v : axis) ORV_REQUIRE(std::isfinite(v), "{} values must be finite, got {}", name, v);
    for (std::size_t i = 1; i < axis.size(); ++i)
        ORV_REQUIRE(axis[i - 1] < axis[i], "{} values must be strictly increasing", name);
}

}  // namespace

std::vector<Real> checked_grid(std::span<const Real> x, std::span<const Real> y,
                               const std::vector<std::vector<Real>>& z, const char* count_message) {
    check_axis(x, "x", count_message);
    check_axis(y, "y", count_message);
    ORV_REQUIRE(z.size() == y.size(), "z must have one row per y node ({} rows vs {} y values)", z.size(),
                y.size());
    std::vector<Real> flat;
    flat.reserve(x.size() * y.size());
    for (std::size_t j = 0; j < z.size(); ++j) {
        ORV_REQUIRE(z[j].size() == x.size(), "z row {} must have one column per x node ({} vs {})", j, z[j].size(),
                    x.size());
        for (std::size_t i = 0; i < z[j].size(); ++i)
            ORV_REQUIRE(std::isfinite(z[j][i]), "z values must be finite, got z[{}][{}] = {}", j, i, z[j][i]);
        // Rows are appended in order of j, so z[j][i] lands at j * x.size() + i.
        flat.insert(flat.end(), z[j].begin(), z[j].end());
    }
    return flat;
}

}  // namespace interpolation2d_detail

}  // namespace orvane
