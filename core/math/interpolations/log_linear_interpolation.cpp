#include "core/math/interpolations/log_linear_interpolation.hpp"

#include <utility>

namespace orvane {

namespace loglinear_detail {

// Checks positivity before anything else, so this wins over a length mismatch.
std::vector<Real> logarithms(std::vector<Real> y) {
    for (std::size_t i = 0; i < y.size(); ++i)
        ORV_REQUIRE(y[i] > 0.0, "log-linear interpolation requires positive y values, got y[{}] = {}", i, y[i]);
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

LogLinearInterpolation LogLinear::interpolate(std::span<const Real> x, std::span<const Real> y) const {
    return LogLinearInterpolation({x.begin(), x.end()}, {y.begin(), y.end()});
}

}  // namespace orvane
