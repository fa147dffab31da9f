/*
 * Builds a linear interpolation over the logarithms of the ordinates, after checking that they are
 * positive. With y of 1 and 4 at the ends of a segment, the midpoint is exp(ln(4) / 2) = 2.
 */
#include "core/math/interpolations/log_linear_interpolation.hpp"

#include <utility>

namespace orvane {

namespace loglinear_detail {

// Checks positivity before anything else, so this wins over a length mismatch.
void require_positive(std::span<const Real> y) {
    for (std::size_t i = 0; i < y.size(); ++i)
        ORV_REQUIRE(y[i] > 0.0, "log-linear interpolation requires positive y values, got y[{}] = {}", i, y[i]);
}

std::vector<Real> logarithms(std::vector<Real> y) {
    require_positive(y);
    for (Real& v : y) v = std::log(v);
    return y;
}

LinearInterpolation extrapolating(LinearInterpolation inner) {
    inner.set_allow_extrapolation(true);
    return inner;
}

}  // namespace loglinear_detail

LogLinearInterpolation::LogLinearInterpolation(std::vector<Real> x, std::vector<Real> y)
    : log_(loglinear_detail::extrapolating(
          LinearInterpolation(std::move(x), loglinear_detail::logarithms(std::move(y))))) {}

void LogLinearInterpolation::assign(std::span<const Real> x, std::span<const Real> y) {
    loglinear_detail::require_positive(y);
    logs_.resize(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) logs_[i] = std::log(y[i]);
    // The linear scheme finds a length mismatch here, since logs_ has the size of y. Its assign
    // leaves the extrapolation flag alone, so the inner object stays extrapolating as the
    // constructor set it.
    log_.assign(x, logs_);
}

LogLinearInterpolation LogLinear::interpolate(std::span<const Real> x, std::span<const Real> y) const {
    return LogLinearInterpolation({x.begin(), x.end()}, {y.begin(), y.end()});
}

}  // namespace orvane
