/*
 * Picks the relative step, which the gradient routines scale by max(|x|, 1) per coordinate.
 */
#include "optimize/finite_difference.hpp"

namespace orvane::opt {

double relative_step(FiniteDifference scheme) noexcept {
    constexpr double epsilon = 0x1p-52;
    if (scheme == FiniteDifference::Forward) return 0x1p-26;
    return std::cbrt(epsilon);
}

}  // namespace orvane::opt
