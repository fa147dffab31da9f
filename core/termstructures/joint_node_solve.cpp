/*
 * Solves the dense system behind each joint Newton step in place, by elimination with row swaps
 * and then back substitution into b.
 */
#include "core/termstructures/joint_node_solve.hpp"

namespace orvane::joint_node_solve_detail {

bool solve_linear(std::span<Real> a, std::span<Real> b, std::size_t n) noexcept {
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
        // Written as a negation so that a NaN pivot is refused along with a zero one.
        if (!(std::fabs(a[pivot * n + c]) > 0.0)) return false;
        if (pivot != c) {
            for (std::size_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
            std::swap(b[c], b[pivot]);
        }
        for (std::size_t r = c + 1; r < n; ++r) {
            const Real factor = a[r * n + c] / a[c * n + c];
            for (std::size_t k = c; k < n; ++k) a[r * n + k] -= factor * a[c * n + k];
            b[r] -= factor * b[c];
        }
    }
    // The test precedes the decrement, so unsigned c runs from n - 1 down to 0, and b[k] beyond c
    // already holds solved values.
    for (std::size_t c = n; c-- > 0;) {
        Real sum = b[c];
        for (std::size_t k = c + 1; k < n; ++k) sum -= a[c * n + k] * b[k];
        b[c] = sum / a[c * n + c];
        if (!std::isfinite(b[c])) return false;
    }
    return true;
}

}  // namespace orvane::joint_node_solve_detail
