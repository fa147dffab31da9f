// Linear interpolation and its selector: straight segments between nodes,
// straight continuations beyond the end nodes when extrapolation is allowed.
#pragma once

#include <span>
#include <vector>

#include "core/math/interpolations/interpolation.hpp"
#include "core/types.hpp"

namespace orvane {

class LinearInterpolation {
public:
    // Takes the nodes: at least 2, finite, x strictly increasing (CoreError otherwise).
    LinearInterpolation(std::vector<Real> x, std::vector<Real> y);

    // Rebuilds over new nodes in the storage already held, so a rebuild over
    // no more nodes than before allocates nothing. The checks and their
    // messages are the constructor's; after a failure the object holds no
    // usable interpolation and must be rebuilt before it is read.
    void assign(std::span<const Real> x, std::span<const Real> y);

    [[nodiscard]] Real value(Real x) const {
        check(x);
        const std::size_t i = interpolation_detail::locate(x_, x);
        return y_[i] + (x - x_[i]) * s_[i];
    }
    // The slope of the segment; at an interior node the right-hand one.
    [[nodiscard]] Real derivative(Real x) const {
        check(x);
        return s_[interpolation_detail::locate(x_, x)];
    }
    // The signed integral from x0 to x.
    [[nodiscard]] Real primitive(Real x) const {
        check(x);
        const std::size_t i = interpolation_detail::locate(x_, x);
        const Real d = x - x_[i];
        return p_[i] + d * (y_[i] + 0.5 * d * s_[i]);
    }

    [[nodiscard]] std::span<const Real> x() const noexcept { return x_; }
    [[nodiscard]] std::span<const Real> y() const noexcept { return y_; }
    [[nodiscard]] bool allow_extrapolation() const noexcept { return allow_extrapolation_; }
    void set_allow_extrapolation(bool allow) noexcept { allow_extrapolation_ = allow; }

private:
    // The checks and the segment data over x_ and y_.
    void setup();
    void check(Real x) const {
        ORV_CHECK_INTERPOLATION_RANGE(x, x_.front(), x_.back(), allow_extrapolation_);
    }

    std::vector<Real> x_;
    std::vector<Real> y_;
    std::vector<Real> s_;  // segment slopes
    std::vector<Real> p_;  // primitive at each node
    bool allow_extrapolation_ = false;
};

struct Linear {
    [[nodiscard]] LinearInterpolation interpolate(std::span<const Real> x, std::span<const Real> y) const;
    // Rebuilds `target` over the nodes in its own storage (see assign).
    void interpolate_into(LinearInterpolation& target, std::span<const Real> x, std::span<const Real> y) const {
        target.assign(x, y);
    }
};

}  // namespace orvane
