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

ApHelper::ApHelper(ControlVariate control_variate, const HestonChf& chf, Real t, Real fwd, Real strike,
                   Real alpha) noexcept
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
      control_variate_(control_variate) {
    const Real kappa = chf.kappa, theta = chf.theta, sigma = chf.sigma, rho = chf.rho, v0 = chf.v0;
    if (control_variate == ControlVariate::AndersenPiterbargOptCV) {
        // the Black variance matching the characteristic function at i alpha
        v_avg_ = -8.0 * std::log(chf_.chf(Complex(0.0, alpha), t).real()) / t;
    } else {
        v_avg_ = theta + (1.0 - std::exp(-kappa * t)) * (v0 - theta) / (kappa * t);
    }

    const Real v = v0 + kappa * theta * t;
    if (control_variate == ControlVariate::AsymptoticChF) {
        const Real d = std::sqrt(1.0 - rho * rho);
        phi_ = -v / sigma * Complex(d, rho);
        psi_ = Complex(((kappa - sigma * rho / 2.0) * v + kappa * theta * std::log(4.0 * (1.0 - rho * rho))) /
                           (sigma * sigma),
                       -((sigma * rho * rho / 2.0 - kappa * rho) / d * v - 2.0 * kappa * theta * std::atan(rho / d)) /
                           (sigma * sigma));
    }

    if (control_variate == ControlVariate::AsymptoticChF || control_variate == ControlVariate::AngledContour ||
        control_variate == ControlVariate::AngledContourNoCV) {
        const Real r = rho - sigma * freq_ / v;
        if (freq_ * r < 0.0) tan_phi_ = std::tan(PI / 12.0 * sign_of(freq_));
    }
}

Real ApHelper::evaluate(Real u) const noexcept {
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
    const Complex value = std::exp(Complex(0.0, u * freq_)) * tilt * (cv - chf_.chf(hp, t_)) / (h * hp);
    return s_alpha_ * std::exp(-u * tan_phi_ * freq_) * value.real();
}

Real ApHelper::control_variate_value() const {
    switch (control_variate_) {
        case ControlVariate::AsymptoticChF: {
            ORV_REQUIRE(alpha_ == -0.5, "alpha must be equal to -0.5");
            const Complex w(phi_.real(), phi_.imag() + freq_);
            const Complex half = w / 2.0;
            const Complex bracket =
                -2.0 * ci_complex(-half) * complex_sin(half) + complex_cos(half) * (PI + 2.0 * si_complex(half));
            return fwd_ - std::sqrt(fwd_ * strike_) / PI * (std::exp(psi_) * bracket).real();
        }
        case ControlVariate::AngledContourNoCV:
            // the residues the contour crosses at u = 0 (forward) and u = -i (strike)
            return (alpha_ <= 0.0 ? fwd_ : 0.0) - (alpha_ <= -1.0 ? strike_ : 0.0) -
                   0.5 * (alpha_ == 0.0 ? fwd_ : 0.0) + 0.5 * (alpha_ == -1.0 ? strike_ : 0.0);
        default:
            return BlackCalculator(OptionType::Call, strike_, fwd_, std::sqrt(v_avg_ * t_), 1.0).value();
    }
}

}  // namespace orvane
