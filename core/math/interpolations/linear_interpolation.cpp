/*
 * Checks the nodes and precomputes a slope per segment and a running integral per node, so that
 * evaluation needs only a segment search and a little arithmetic. The constructor and assign both
 * store the nodes first and then run the same setup.
 */
#include "core/math/interpolations/linear_interpolation.hpp"

#include <utility>

namespace orvane {

LinearInterpolation::LinearInterpolation(std::vector<Real> x, std::vector<Real> y)
    : x_(std::move(x)), y_(std::move(y)) {
    setup();
}

void LinearInterpolation::assign(std::span<const Real> x, std::span<const Real> y) {
    x_.assign(x.begin(), x.end());
    y_.assign(y.begin(), y.end());
    setup();
}

void LinearInterpolation::setup() {
    ORV_REQUIRE(x_.size() == y_.size(), "x and y must have equal length ({} vs {})", x_.size(), y_.size());
    const std::size_t n = x_.size();
    ORV_REQUIRE(n >= 2, "linear interpolation needs at least 2 points, got {}", n);
    ORV_CHECK_INTERPOLATION_NODES(x_, y_);

    s_.resize(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) s_[i] = (y_[i + 1] - y_[i]) / (x_[i + 1] - x_[i]);
    p_.resize(n);
    p_[0] = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Real h = x_[i + 1] - x_[i];
        // Adds the area under the segment: with nodes (0, 1) and (2, 3) the slope is 1 and the
        // step is 2 * (2 * 0.5 * 1 + 1) = 4.
        p_[i + 1] = p_[i] + h * (h * 0.5 * s_[i] + y_[i]);
    }
}

LinearInterpolation Linear::interpolate(std::span<const Real> x, std::span<const Real> y) const {
    return LinearInterpolation({x.begin(), x.end()}, {y.begin(), y.end()});
}

}  // namespace orvane
