/*
 * Checks the nodes and tabulates the running integral once, so that primitive() needs only a
 * lookup and one product. Construction and assign() both end in setup(), which sizes the table to
 * the current nodes.
 */
#include "core/math/interpolations/backward_flat_interpolation.hpp"

#include <utility>

namespace orvane {

BackwardFlatInterpolation::BackwardFlatInterpolation(std::vector<Real> x, std::vector<Real> y)
    : x_(std::move(x)), y_(std::move(y)) {
    setup();
}

void BackwardFlatInterpolation::assign(std::span<const Real> x, std::span<const Real> y) {
    x_.assign(x.begin(), x.end());
    y_.assign(y.begin(), y.end());
    setup();
}

void BackwardFlatInterpolation::setup() {
    ORV_REQUIRE(x_.size() == y_.size(), "x and y must have equal length ({} vs {})", x_.size(), y_.size());
    constexpr std::size_t min_points = 1;
    ORV_REQUIRE(x_.size() >= min_points, "flat interpolation needs at least {} point(s), got {}", min_points,
                x_.size());
    ORV_CHECK_INTERPOLATION_NODES(x_, y_);

    p_.resize(x_.size());
    p_[0] = 0.0;
    // y[0] never enters: x = {0, 1, 3} with y = {5, 2, 4} gives p = {0, 2, 10}.
    for (std::size_t i = 1; i < x_.size(); ++i) p_[i] = p_[i - 1] + (x_[i] - x_[i - 1]) * y_[i];
}

BackwardFlatInterpolation BackwardFlat::interpolate(std::span<const Real> x, std::span<const Real> y) const {
    return BackwardFlatInterpolation({x.begin(), x.end()}, {y.begin(), y.end()});
}

}  // namespace orvane
