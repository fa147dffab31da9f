// Backward-flat interpolation: on (x[k-1], x[k]] the value is y[k]; left of
// the first node it is y[0], right of the last y[n-1]. One node suffices.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "core/math/interpolations/interpolation.hpp"
#include "core/types.hpp"

namespace orvane {

class BackwardFlatInterpolation {
public:
    // At least 1 node, finite, x strictly increasing (CoreError otherwise).
    BackwardFlatInterpolation(std::vector<Real> x, std::vector<Real> y);

    // Rebuilds over new nodes in the storage already held (as
    // LinearInterpolation::assign): same checks, same messages.
    void assign(std::span<const Real> x, std::span<const Real> y);

    [[nodiscard]] Real value(Real x) const {
        check(x);
        // the number of nodes strictly below x
        const auto c = static_cast<std::size_t>(std::lower_bound(x_.begin(), x_.end(), x) - x_.begin());
        return y_[std::min(c, y_.size() - 1)];
    }
    // The signed integral from x0; left of x0 it continues with slope y[1].
    [[nodiscard]] Real primitive(Real x) const {
        check(x);
        if (x_.size() == 1) return (x - x_[0]) * y_[0];
        const std::size_t i = interpolation_detail::locate(x_, x);
        return p_[i] + (x - x_[i]) * y_[i + 1];
    }

    [[nodiscard]] std::span<const Real> x() const noexcept { return x_; }
    [[nodiscard]] std::span<const Real> y() const noexcept { return y_; }
    [[nodiscard]] bool allow_extrapolation() const noexcept { return allow_extrapolation_; }
    void set_allow_extrapolation(bool allow) noexcept { allow_extrapolation_ = allow; }

private:
    void setup();
    void check(Real x) const {
        ORV_CHECK_INTERPOLATION_RANGE(x, x_.front(), x_.back(), allow_extrapolation_);
    }

    std::vector<Real> x_;
    std::vector<Real> y_;
    std::vector<Real> p_;  // primitive at each node
    bool allow_extrapolation_ = false;
};

struct BackwardFlat {
    [[nodiscard]] BackwardFlatInterpolation interpolate(std::span<const Real> x, std::span<const Real> y) const;
    // Rebuilds `target` over the nodes in its own storage.
    void interpolate_into(BackwardFlatInterpolation& target, std::span<const Real> x,
                          std::span<const Real> y) const {
        target.assign(x, y);
    }
};

}  // namespace orvane
