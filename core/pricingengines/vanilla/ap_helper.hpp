// ApHelper: the integrand of the one-integral Fourier price of a European call
// under Heston, with a control variate subtracted from the characteristic
// function so that the remaining integrand decays fast and the control
// variate's own call value is added back in closed form (Andersen and
// Piterbarg, "Moment explosions in stochastic volatility models", 2007; the
// angled contour of Kahl and Jaeckel, "Not-so-complex logarithms in the Heston
// model", 2005; the asymptotic characteristic function of the large-u limit).
//
//   call = control_variate_value() + F / pi * integral_0^inf evaluate(u) du
//
// The model's characteristic function is Heston's, times the factor of
// log-normal jumps in the spot when they are given (Bates): the integrand and
// its control variates hold for any characteristic function of ln(S_t / F),
// and without jumps nothing of Heston's changes.
//
// One helper serves one calculation; building and evaluating it allocates
// nothing.
#pragma once

#include <complex>
#include <cstdint>

#include "core/pricingengines/vanilla/heston_chf.hpp"
#include "core/types.hpp"

namespace orvane {

// Log-normal jumps in the spot: intensity lambda, mean log-jump nu, log-jump
// volatility delta; lambda = 0 is none.
struct LogNormalJumps {
    Real lambda = 0.0;
    Real nu = 0.0;
    Real delta = 0.0;
};

class ApHelper {
public:
    // The values are those of the matching members of the exponential-fitting
    // engine's control-variate choice (where 0 means "optimal").
    enum class ControlVariate : std::uint8_t {
        AndersenPiterbarg = 1,
        AndersenPiterbargOptCV = 2,
        AsymptoticChF = 3,
        AngledContour = 4,
        AngledContourNoCV = 5,
    };

    // Never fails.
    ApHelper(ControlVariate control_variate, const HestonChf& chf, Real t, Real fwd, Real strike,
             Real alpha) noexcept;
    // With jumps in the spot.
    ApHelper(ControlVariate control_variate, const HestonChf& chf, const LogNormalJumps& jumps, Real t, Real fwd,
             Real strike, Real alpha) noexcept;

    // The integrand at u >= 0.
    [[nodiscard]] Real evaluate(Real u) const noexcept;
    // The undiscounted call value of the control variate; the asymptotic one
    // needs alpha = -0.5 and passes on the errors of the cosine and sine
    // integrals, the Black ones those of the Black calculator.
    [[nodiscard]] Real control_variate_value() const;

    [[nodiscard]] ControlVariate control_variate() const noexcept { return control_variate_; }
    [[nodiscard]] Real v_avg() const noexcept { return v_avg_; }
    [[nodiscard]] Real tan_phi() const noexcept { return tan_phi_; }

private:
    // E[exp(i z ln(S_t / F))]: Heston's, times the jumps' factor when there are any.
    [[nodiscard]] std::complex<Real> model_chf(std::complex<Real> z) const noexcept;

    Real t_;
    Real fwd_;
    Real strike_;
    Real freq_;
    Real alpha_;
    Real s_alpha_;
    Real v_avg_;
    Real tan_phi_;
    std::complex<Real> phi_;
    std::complex<Real> psi_;
    HestonChf chf_;
    LogNormalJumps jumps_;
    Real jump_mean_;  // E[J - 1] = exp(nu + delta^2 / 2) - 1
    ControlVariate control_variate_;
};

}  // namespace orvane
