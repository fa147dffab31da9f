/*
 * Settles what the inline range check could not pass: NaN is refused before the flag is read, so
 * extrapolation never admits it, and the error carries the caller's file and line.
 */
#include "core/math/interpolations/interpolation.hpp"

namespace orvane {

namespace interpolation_detail {

void check_outside(Real x, Real x_min, Real x_max, bool allow_extrapolation, const char* file, std::uint32_t line) {
    if (std::isnan(x)) throw CoreError(fmt("interpolation cannot be evaluated at NaN"), file, line);
    if (allow_extrapolation || (x_min <= x && x <= x_max)) return;
    throw CoreError(fmt("interpolation range is [{}, {}]: extrapolation at {} not allowed", x_min, x_max, x), file,
                    line);
}

}  // namespace interpolation_detail

}  // namespace orvane
