/*
 * Holds the matrix H that turns a gradient into a search direction, with the stopping norm and
 * result text that minimize uses. H starts as the identity; minimize negates the product from
 * times to get its direction, and after a successful line search passes the step and gradient
 * change to update. A refused update leaves H as it was and is counted for message.
 */
#include "optimize/bfgs.hpp"

#include "optimize/interrupt.hpp"
#include "optimize/vector_ops.hpp"
#include "support/format.hpp"

namespace orvane::opt::bfgs {

InverseHessian::InverseHessian(std::size_t n) : n_(n), h_(n * n, 0.0), hy_(n, 0.0) {}

InverseHessian InverseHessian::identity(std::size_t n) {
    InverseHessian h(n);
    for (std::size_t i = 0; i < n; ++i) h.h_[i * n + i] = 1.0;
    return h;
}

void InverseHessian::times(std::span<const double> v, std::span<double> out) const {
    for (std::size_t i = 0; i < n_; ++i) {
        poll_interrupt_after(n_);
        out[i] = dot(std::span<const double>(h_.data() + i * n_, n_), v);
    }
}

bool InverseHessian::update(std::span<const double> s, std::span<const double> y) {
    const double sy = dot(s, y);
    if (!(std::isfinite(sy) && sy > 0.0)) return false;
    // H y must be complete before the loop below, which overwrites H row by row.
    times(y, hy_);
    const double yhy = dot(y, hy_);
    const double rho = 1.0 / sy;
    // Expanded form of the update, relying on H being symmetric. With n = 1, H = 1, s = 1, y = 2:
    // rho = 0.5, a = 1.5, and H becomes 1 + 1.5 - 2 = 0.5, which is s / y.
    const double a = rho + rho * rho * yhy;
    for (std::size_t i = 0; i < n_; ++i) {
        poll_interrupt_after(n_);
        double* row = h_.data() + i * n_;
        for (std::size_t j = 0; j < n_; ++j) row[j] += a * s[i] * s[j] - rho * (s[i] * hy_[j] + s[j] * hy_[i]);
    }
    return true;
}

double norm(GradientNorm kind, std::span<const double> g) noexcept {
    if (kind == GradientNorm::MaxAbs) {
        double largest = 0.0;
        for (const double gi : g) largest = std::fmax(largest, std::fabs(gi));
        return largest;
    }
    double sum = 0.0;
    for (const double gi : g) sum += gi * gi;
    return std::sqrt(sum);
}

std::string message(Termination termination, std::optional<LineSearchFailure> failure, std::size_t skipped) {
    std::string text(termination_text(termination));
    if (failure == LineSearchFailure::NotDescent) text = fmt("{} ({})", text, *failure);
    if (skipped > 0) text = fmt("{}; {} update(s) skipped on nonpositive curvature", text, skipped);
    return text;
}

}  // namespace orvane::opt::bfgs
