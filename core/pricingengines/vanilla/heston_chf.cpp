#include "core/pricingengines/vanilla/heston_chf.hpp"

#include <cmath>

namespace orvane {

namespace {

using Complex = std::complex<Real>;

constexpr Complex I(0.0, 1.0);

// Principal square root with |w| by hypot and arg w by atan2, exact on the axes.
Complex principal_sqrt(Complex w) noexcept {
    const Real x = w.real();
    const Real y = w.imag();
    if (y == 0.0) {
        if (x >= 0.0) return {std::sqrt(x), y};
        return {0.0, std::copysign(std::sqrt(-x), y)};
    }
    if (x == 0.0) {
        const Real s = std::sqrt(std::fabs(y) / 2.0);
        return {s, std::copysign(s, y)};
    }
    const Real modulus = std::sqrt(std::hypot(x, y));
    const Real half_arg = std::atan2(y, x) / 2.0;
    return {modulus * std::cos(half_arg), modulus * std::sin(half_arg)};
}

// e^w - 1, accurate for small |w| (expm1 for the real part, the half-angle
// form of cos - 1 for the imaginary one).
Complex exp_minus_one(Complex w) noexcept {
    if (std::hypot(w.real(), w.imag()) < 1.0) {
        const Real s = std::sin(w.imag() / 2.0);
        const Real two_s2 = 2.0 * s * s;
        return {std::expm1(w.real()) * (1.0 - two_s2) - two_s2, std::exp(w.real()) * std::sin(w.imag())};
    }
    return std::exp(w) - 1.0;
}

// ln(1 + c + i e), through log1p near 1.
Complex log_one_plus(Real c, Real e) noexcept {
    const Real arg = std::atan2(e, 1.0 + c);
    if (std::fabs(c) < 0.5 && std::fabs(e) < 0.5) return {0.5 * std::log1p(c * c + 2.0 * c + e * e), arg};
    return {std::log(std::hypot(1.0 + c, e)), arg};
}

}  // namespace

Complex HestonChf::chf(Complex z, Real t) const noexcept {
    // Written as "not greater" and "not less" so that a NaN sigma still takes
    // the expansion when kappa qualifies.
    if (!(sigma > 1e-6) && !(kappa < 1e-8)) {
        const Real kt = kappa * t;
        const Real e1 = std::exp(kt);
        const Real e2 = std::exp(2.0 * kt);
        const Complex zp = z + I;
        const Real a = theta - v0 + e1 * ((kt - 1.0) * theta + v0);
        const Real g = 2.0 * theta + kt * theta - v0 - kt * v0 + e1 * ((kt - 2.0) * theta + v0);
        const Complex p = std::exp(-a * z * zp / (2.0 * kappa * e1));
        const Real rho2 = rho * rho;
        const Complex z2 = z * z;

        const Complex first = sigma * std::exp(-kt) * p * rho * g * (1.0 - I * z) * z2 / (2.0 * kappa * kappa);
        const Complex bracket =
            -2.0 * rho2 * g * g * z2 * zp +
            2.0 * kappa * v0 *
                (-zp + e2 * (zp + 4.0 * rho2 * z) - 2.0 * e1 * (2.0 * rho2 * z + kt * (zp + rho2 * (2.0 + kt) * z))) +
            kappa * theta *
                (zp + e2 * (-5.0 * zp - 24.0 * rho2 * z + 2.0 * kt * (zp + 4.0 * rho2 * z)) +
                 4.0 * e1 * (zp + 6.0 * rho2 * z + kt * (zp + rho2 * (4.0 + kt) * z)));
        const Real kappa4 = kappa * kappa * kappa * kappa;
        const Complex second = sigma * sigma * std::exp(-2.0 * kt) * p * z2 * zp * bracket / (16.0 * kappa4);
        return p + first + second;
    }
    return std::exp(ln_chf(z, t));
}

Complex HestonChf::ln_chf(Complex z, Real t) const noexcept {
    const Real a = z.real();
    const Real b = z.imag();
    const Complex beta(kappa + sigma * rho * b, -sigma * rho * a);
    const Complex zz = z * (z + I);
    const Real sigma2 = sigma * sigma;
    const Complex d = principal_sqrt(beta * beta + sigma2 * zz);

    // beta - d cancels when beta and d are close: use the conjugate form then.
    const Complex r = (beta * std::conj(d)).real() > 0.0 ? -sigma2 * zz / (beta + d) : beta - d;
    const Complex y = d != 0.0 ? exp_minus_one(-d * t) / (2.0 * d) : Complex(-t / 2.0, 0.0);

    const Complex ry = r * y;
    const Real c = -ry.real();
    const Real e = -ry.imag();
    const Complex l = log_one_plus(c, e);
    return v0 * zz * y / Complex(1.0 + c, e) + (kappa * theta / sigma2) * (r * t - 2.0 * l);
}

}  // namespace orvane
