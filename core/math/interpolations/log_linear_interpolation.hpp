// Log-linear interpolation: linear in the logarithm of positive ordinates, so
// exponential between nodes and beyond them when extrapolation is allowed.
#pragma once

#include <cmath>
#include <span>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/types.hpp"

namespace orvane {

class LogLinearInterpolation {
public:
    // y must be positive (checked first); then the linear scheme's checks on (x, ln y).
    LogLinearInterpolation(std::vector<Real> x, std::vector<Real> y);

    // Rebuilds over new nodes in the storage already held (as
    // LinearInterpolation::assign): same checks, same messages.
    void assign(std::span<const Real> x, std::span<const Real> y);

    [[nodiscard]] Real value(Real x) const {
        check(x);
        return std::exp(log_.value(x));
    }
    [[nodiscard]] Real derivative(Real x) const {
        check(x);
        return std::exp(log_.value(x)) * log_.derivative(x);
    }

    [[nodiscard]] std::span<const Real> x() const noexcept { return log_.x(); }
    [[nodiscard]] bool allow_extrapolation() const noexcept { return allow_extrapolation_; }
    void set_allow_extrapolation(bool allow) noexcept { allow_extrapolation_ = allow; }

private:
    void check(Real x) const {
        ORV_CHECK_INTERPOLATION_RANGE(x, log_.x().front(), log_.x().back(), allow_extrapolation_);
    }

    // Always extrapolating: only this scheme's own flag decides what is admitted.
    LinearInterpolation log_;
    // the logarithms of the last assign, kept for their storage
    std::vector<Real> logs_;
    bool allow_extrapolation_ = false;
};

struct LogLinear {
    [[nodiscard]] LogLinearInterpolation interpolate(std::span<const Real> x, std::span<const Real> y) const;
    // Rebuilds `target` over the nodes in its own storage.
    void interpolate_into(LogLinearInterpolation& target, std::span<const Real> x, std::span<const Real> y) const {
        target.assign(x, y);
    }
};

}  // namespace orvane
