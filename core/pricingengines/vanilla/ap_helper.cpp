/*
 * Supplies the two halves of a Fourier call price under Heston dynamics, with or without
 * log-normal jumps: the integrand of control variate minus model, and the control variate's own
 * undiscounted price. The constructor fixes the contour and the control variate's parameters once;
 * the const methods then just read them. evaluate and control_variate_value switch on the same
 * choice and must stay paired, because the caller adds fwd / pi times the integral of the first to
 * the second.
 */
#include "core/pricingengines/vanilla/ap_helper.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/error.hpp"
#include "core/instruments/option_type.hpp"
#include "core/math/integrals/exponential_integrals.hpp"
#include "core/pricingengines/black_calculator.hpp"

namespace orvane {

namespace {

using Complex = std::complex<Real>;
constexpr Real PI = std::numbers::pi;

// Splits sin(x + iy) into real functions; cosh and sinh overflow once |y| passes about 710.
Complex complex_sin(Complex z) noexcept {
    return {std::sin(z.real()) * std::cosh(z.imag()), std::cos(z.real()) * std::sinh(z.imag())};
}

Complex complex_cos(Complex z) noexcept {
    return {std::cos(z.real()) * std::cosh(z.imag()), -std::sin(z.real()) * std::sinh(z.imag())};
}

// sign with sign(+-0) = +-1 and sign(NaN) = NaN
Real sign_of(Real x) noexcept {
    return std::isnan(x) ? std::numeric_limits<Real>::quiet_NaN() : std::copysign(1.0, x);
}

}  // namespace

// Plain Heston goes through the jump constructor; a zero jumps.lambda is what skips the jump
// factor and lets the contour tilt.
ApHelper::ApHelper(ControlVariate control_variate, const HestonChf& chf, Real t, Real fwd, Real strike,
                   Real alpha) noexcept
    : ApHelper(control_variate, chf, LogNormalJumps{}, t, fwd, strike, alpha) {}

// s_alpha_ is (fwd / strike)^alpha, for example 1.1 for fwd 100, strike 121 and alpha -0.5. It
// reads freq_, so freq_ must be declared before it in the class.
ApHelper::ApHelper(ControlVariate control_variate, const HestonChf& chf, const LogNormalJumps& jumps, Real t,
                   Real fwd, Real strike, Real alpha) noexcept
    : t_(t),
      fwd_(fwd),
      strike_(strike),
      freq_(std::log(fwd / strike)),
      alpha_(alpha),
      s_alpha_(std::exp(alpha * freq_)),
      v_avg_(0.0),
      tan_phi_(0.0),
      phi_(0.0, 0.0),
      psi_(0.0, 0.0),
      chf_(chf),
      jumps_(jumps),
      jump_mean_(std::expm1(jumps.nu + jumps.delta * jumps.delta / 2.0)),
      control_variate_(control_variate) {
    const Real kappa = chf.kappa, theta = chf.theta, sigma = chf.sigma, rho = chf.rho, v0 = chf.v0;
    // The factor 8 belongs to alpha = -0.5: at z = -i/2, z^2 + iz is 1/4, so a Black
    // characteristic function is exp(-v t / 8). model_chf reads the members set above, so this
    // cannot move into the initializer list.
    if (control_variate == ControlVariate::AndersenPiterbargOptCV) {
        // the Black variance matching the characteristic function at i alpha
        v_avg_ = -8.0 * std::log(model_chf(Complex(0.0, alpha)).real()) / t;
    } else {
        // Time average of the expected variance over [0, t]; kappa t must not be zero. With kappa
        // = t = 1, theta = 0.04 and v0 = 0.09 it is 0.04 + 0.632 * 0.05 = 0.0716.
        v_avg_ = theta + (1.0 - std::exp(-kappa * t)) * (v0 - theta) / (kappa * t);
    }

    const Real v = v0 + kappa * theta * t;
    if (control_variate == ControlVariate::AsymptoticChF) {
        const Real d = std::sqrt(1.0 - rho * rho);
        // The real part is negative for positive v and sigma, which makes exp(u phi_ + psi_)
        // decay. Needs |rho| < 1, as psi_ divides by d.
        phi_ = -v / sigma * Complex(d, rho);
        psi_ = Complex(((kappa - sigma * rho / 2.0) * v + kappa * theta * std::log(4.0 * (1.0 - rho * rho))) /
                           (sigma * sigma),
                       -((sigma * rho * rho / 2.0 - kappa * rho) / d * v - 2.0 * kappa * theta * std::atan(rho / d)) /
                           (sigma * sigma));
        // Needs delta > 0: the Gaussian term exp(-delta^2 u^2 / 2) is what removes the jump
        // transform at large u. With delta = 0 it keeps oscillating and has no limit to match.
        if (jumps.lambda != 0.0 && jumps.delta > 0.0) {
            // far out the jumps' factor tends to exp(-lambda t (1 + i k z)), z = u - i/2
            const Real lt = jumps.lambda * t;
            // With z = u - i/2, i k z is i k u + k/2: the part in u goes to phi_, the constant to
            // psi_.
            phi_ -= Complex(0.0, lt * jump_mean_);
            psi_ -= lt * (1.0 + jump_mean_ / 2.0);
        }
    }

    // Off the real line the factor of jumps with a small log-jump volatility
    // grows like exp(exp(|nu| Im z)): with jumps the contour stays straight.
    const bool angled = control_variate == ControlVariate::AsymptoticChF ||
                        control_variate == ControlVariate::AngledContour ||
                        control_variate == ControlVariate::AngledContourNoCV;
    if (angled && jumps.lambda == 0.0) {
        const Real r = rho - sigma * freq_ / v;
        // The tilt of 15 degrees takes the sign of freq_, so exp(-u tan_phi_ freq_) in evaluate
        // decays. With rho = -0.7, sigma = 0.5 and v = 0.08, freq_ = 0.1 gives r = -1.325 and a
        // tilt, while -0.1 gives r = -0.075 and none. At the money the product is zero and the
        // line stays straight.
        if (freq_ * r < 0.0) tan_phi_ = std::tan(PI / 12.0 * sign_of(freq_));
    }
}

Complex ApHelper::model_chf(Complex z) const noexcept {
    const Complex heston = chf_.chf(z, t_);
    if (jumps_.lambda == 0.0) return heston;
    // Bates: exp(lambda t (E[e^{i z ln J}] - 1 - i z E[J - 1]))
    const Complex iz = Complex(0.0, 1.0) * z;
    const Real delta2 = jumps_.delta * jumps_.delta;
    // The last term compensates the jumps' mean: at z = -i the inner bracket is zero and the
    // factor is 1, so jumps leave the forward unchanged.
    return heston * std::exp(jumps_.lambda * t_ * (std::exp(iz * jumps_.nu - 0.5 * delta2 * z * z) - 1.0 -
                                                    iz * jump_mean_));
}

Real ApHelper::evaluate(Real u) const noexcept {
    // At alpha = -0.5 on a straight contour h * hp is u^2 + 1/4, so the integrand has no pole at u
    // = 0.
    const Complex h(u, u * tan_phi_ - alpha_);
    const Complex hp = h - Complex(0.0, 1.0);
    const Complex tilt(1.0, tan_phi_);

    Complex cv;
    switch (control_variate_) {
        case ControlVariate::AsymptoticChF:
            cv = std::exp(u * tilt * phi_ + psi_);
            break;
        case ControlVariate::AngledContourNoCV:
            cv = Complex(0.0, 0.0);
            break;
        default:
            cv = std::exp(-0.5 * v_avg_ * t_ * (hp * hp + Complex(0.0, 1.0) * hp));
            break;
    }
    const Complex value = std::exp(Complex(0.0, u * freq_)) * tilt * (cv - model_chf(hp)) / (h * hp);
    // Together with exp(i u freq_) above, these real factors make up exp(i h freq_).
    return s_alpha_ * std::exp(-u * tan_phi_ * freq_) * value.real();
}

Real ApHelper::control_variate_value() const {
    switch (control_variate_) {
        case ControlVariate::AsymptoticChF: {
            // The closed form below uses sqrt(fwd * strike), which equals fwd * s_alpha_ at this
            // alpha alone.
            ORV_REQUIRE(alpha_ == -0.5, "alpha must be equal to -0.5");
            const Complex w(phi_.real(), phi_.imag() + freq_);
            const Complex half = w / 2.0;
            // Closed form of the integral of exp(w u) / (u^2 + 1/4) over u > 0; as w goes to 0 it
            // tends to pi. Adding freq_ to the imaginary part of phi_ absorbs the exp(i u freq_)
            // factor.
            const Complex bracket =
                -2.0 * ci_complex(-half) * complex_sin(half) + complex_cos(half) * (PI + 2.0 * si_complex(half));
            return fwd_ - std::sqrt(fwd_ * strike_) / PI * (std::exp(psi_) * bracket).real();
        }
        // A pole lying on the contour counts half: alpha = -0.5 gives fwd, 0 gives fwd / 2, -1
        // gives fwd - strike / 2, and below -1 it is fwd - strike.
        case ControlVariate::AngledContourNoCV:
            // the residues the contour crosses at u = 0 (forward) and u = -i (strike)
            return (alpha_ <= 0.0 ? fwd_ : 0.0) - (alpha_ <= -1.0 ? strike_ : 0.0) -
                   0.5 * (alpha_ == 0.0 ? fwd_ : 0.0) + 0.5 * (alpha_ == -1.0 ? strike_ : 0.0);
        default:
            // Prices with the same v_avg_ as the default branch of evaluate, and with discount 1
            // because the caller discounts.
            return BlackCalculator(OptionType::Call, strike_, fwd_, std::sqrt(v_avg_ * t_), 1.0).value();
    }
}

}  // namespace orvane
