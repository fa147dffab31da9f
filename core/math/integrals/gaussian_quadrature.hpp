// Gaussian quadrature over [0, inf): nodes and weights for integrating f
// itself (the weight function divided out), nodes largest first.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/types.hpp"

namespace orvane {

class GaussianQuadrature {
public:
    // Generalised Gauss-Laguerre rule for the weight x^s e^-x, s > -1, n >= 1 points
    // (Golub-Welsch: eigen-decomposition of the Jacobi matrix).
    [[nodiscard]] static GaussianQuadrature laguerre(std::size_t n, Real s);

    static constexpr std::size_t MAX_SHARED_LAGUERRE_ORDER = 192;
    // laguerre(n, 0), built once per process on first use and shared (the
    // Heston-family engines take a copy at every construction, and building
    // the rule costs far more than one price); "at least one integration
    // point required" for 0, "shared Laguerre rules stop at 192 points" above.
    [[nodiscard]] static const GaussianQuadrature& shared_laguerre(std::size_t n);

    // sum of w[i] f(x[i]), smallest node first
    template <class F>
    [[nodiscard]] Real integrate(F&& f) const {
        Real sum = 0.0;
        for (std::size_t i = x_.size(); i-- > 0;) sum += w_[i] * f(x_[i]);
        return sum;
    }

    [[nodiscard]] std::size_t order() const noexcept { return x_.size(); }
    [[nodiscard]] std::span<const Real> x() const noexcept { return x_; }
    [[nodiscard]] std::span<const Real> weights() const noexcept { return w_; }

private:
    GaussianQuadrature(std::vector<Real> x, std::vector<Real> w) : x_(std::move(x)), w_(std::move(w)) {}

    std::vector<Real> x_;
    std::vector<Real> w_;
};

}  // namespace orvane
