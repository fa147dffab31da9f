/*
 * Keeps a dense symmetric matrix in one row-major vector. An update first forms B s from the whole
 * of B, and only then rewrites the entries, because both rank-one terms must come from the old
 * matrix. Factorising leaves B untouched, so a refused pivot costs nothing but the factor.
 */
#include "optimize/slsqp/hessian.hpp"

#include <cmath>

#include "optimize/interrupt.hpp"
#include "optimize/vector_ops.hpp"

namespace orvane::opt::slsqp {

Hessian::Hessian(std::size_t n) : n_(n), b_(n * n, 0.0), bs_(n), eta_(n) {}

Hessian Hessian::identity(std::size_t n) {
    Hessian h(n);
    for (std::size_t i = 0; i < n; ++i) h.b_[i * n + i] = 1.0;
    return h;
}

void Hessian::update(std::span<const double> s, std::span<const double> y) {
    const std::size_t n = n_;
    for (std::size_t i = 0; i < n; ++i) {
        poll_interrupt_after(n);
        bs_[i] = dot(std::span<const double>(b_).subspan(i * n, n), s);
    }
    const double sbs = dot(s, bs_);
    if (sbs <= 0.0) return;
    const double sy = dot(s, y);
    // Worked case: sbs = 1 and sy = -1 give theta = 0.8 / 2 = 0.4, so s . eta = -0.4 + 0.6 = 0.2,
    // which keeps the divisor seta positive.
    const double theta = sy >= 0.2 * sbs ? 1.0 : 0.8 * sbs / (sbs - sy);
    for (std::size_t i = 0; i < n; ++i) eta_[i] = theta * y[i] + (1.0 - theta) * bs_[i];
    const double seta = dot(s, eta_);
    for (std::size_t i = 0; i < n; ++i) {
        poll_interrupt_after(n);
        for (std::size_t j = 0; j < n; ++j)
            b_[i * n + j] = b_[i * n + j] + eta_[i] * eta_[j] / seta - bs_[i] * bs_[j] / sbs;
    }
}

std::optional<std::vector<double>> Hessian::cholesky() const {
    const std::size_t n = n_;
    std::vector<double> l(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        poll_interrupt_after(i * i + 1);
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < j; ++k) sum += l[i * n + k] * l[j * n + k];
            const double v = b_[i * n + j] - sum;
            if (j == i) {
                // Zero, negative, infinite and NaN pivots all fail.
                if (!(std::isfinite(v) && v > 0.0)) return std::nullopt;
                l[i * n + i] = std::sqrt(v);
            } else {
                // Row j was finished before row i, so this divisor is a pivot that already passed
                // the test above.
                l[i * n + j] = v / l[j * n + j];
            }
        }
    }
    return l;
}

}  // namespace orvane::opt::slsqp
