// HestonChf: the characteristic function phi(z, t) = E[exp(i z X_t)] of the
// normalised log-return X_t = ln(S_t / F(t)) under Heston dynamics, for a
// complex argument. A nearly deterministic variance (sigma <= 1e-6) takes a
// second-order expansion in sigma, where the closed form loses every digit to
// the kappa theta / sigma^2 factor; otherwise the closed form is evaluated in
// a cancellation-free arrangement (the "little trap" root choice, with
// r = beta - d rewritten as -sigma^2 z(z + i) / (beta + d) when beta and d
// point the same way).
#pragma once

#include <complex>

#include "core/types.hpp"

namespace orvane {

struct HestonChf {
    Real kappa;
    Real theta;
    Real sigma;
    Real rho;
    Real v0;

    // phi(z, t) for t >= 0; never fails, may be non-finite.
    [[nodiscard]] std::complex<Real> chf(std::complex<Real> z, Real t) const noexcept;
    // ln phi(z, t) by the closed form (principal branches).
    [[nodiscard]] std::complex<Real> ln_chf(std::complex<Real> z, Real t) const noexcept;
};

}  // namespace orvane
