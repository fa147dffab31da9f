/*
 * Computes Ei for a complex argument and derives Ci and Si from it. ei_with_acc chooses between an
 * asymptotic series, a continued fraction and a power series by the size and direction of z. Ci
 * and Si turn z by a quarter circle both ways, call it twice with the offsets from rotations, and
 * combine the results, adding a multiple of pi that depends on the quadrant.
 */
#include "core/math/integrals/exponential_integrals.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/error.hpp"

namespace orvane {

namespace expint_detail {

using Complex = std::complex<Real>;

constexpr Real PI = std::numbers::pi;
constexpr Real EULER_GAMMA = 0.5772156649015329;
constexpr Real LOG_MAX_REAL = 709.782712893384;
constexpr Real ASYMPTOTIC_RADIUS = 41.40335432020366;
constexpr Real SERIES_TOLERANCE = 5.0 * 2.220446049250313e-16;

Complex exp_of(Complex z) {
    const Real scale = std::exp(z.real());
    return {scale * std::cos(z.imag()), scale * std::sin(z.imag())};
}

// Exact comparison on purpose: a series ends when a further term changes neither part. NaN is
// unequal to itself, so a NaN sum runs into the iteration cap and fails.
bool unchanged(Complex before, Complex after) {
    return after.real() == before.real() && after.imag() == before.imag();
}

// The branch accumulators of Ei(iz) and Ei(-iz) that put Ci and Si on the principal branch.
struct Rotations {
    Complex w1, w2;
    Real acc1, acc2;
};

Rotations rotations(Complex z) {
    const Real a = z.real();
    const Real b = z.imag();
    Rotations r;
    // w1 is iz and w2 is -iz, formed by swapping parts, without rounding. For a > 0, acc1 = -PI
    // cancels the +PI that ei_with_acc puts into theta for w1.
    r.w1 = Complex(-b, a);
    r.acc1 = a > 0.0 ? -PI : ((a < 0.0 || b < 0.0) ? PI : 0.0);
    r.w2 = Complex(b, -a);
    r.acc2 = a < 0.0 ? -PI : ((a > 0.0 || b > 0.0) ? PI : 0.0);
    return r;
}

}  // namespace expint_detail

std::complex<Real> ei_with_acc(std::complex<Real> z, Real acc) {
    using namespace expint_detail;
    const Real x = z.real();
    const Real y = z.imag();
    if (x == 0.0 && y == 0.0) return {-std::numeric_limits<Real>::infinity(), 0.0};
    // NaN x is refused with the overflow. An infinite y, or a NaN y with an
    // infinite x, gives an infinite radius with NaN terms, which would keep
    // the asymptotic series from ever stopping. (x = -inf with a finite y is
    // fine: the series stops at its first, zero, term.)
    ORV_REQUIRE(x < LOG_MAX_REAL && !std::isinf(y) && !(std::isnan(y) && std::isinf(x)), "argument error {}", z);

    const Real r = std::hypot(x, y);
    const Real theta = acc + (y > 0.0 ? PI : (y < 0.0 ? -PI : 0.0));

    if (r > ASYMPTOTIC_RADIUS) {
        // asymptotic series e^z/z * sum k!/z^k
        Complex term = exp_of(z) / z;
        // Starting from theta makes the branch offset count in the relative test on the imaginary
        // part.
        Complex sum(0.0, theta);
        // Each term is the last times k / z, so terms shrink only while k < |z|. Beyond that, more
        // of them cannot help: for r = 50.3 the loop ends at 51.
        const Real last = std::floor(r) + 1.0;
        for (Real k = 1.0; k <= last; k += 1.0) {
            const Complex next = sum + term;
            if (std::fabs(next.real() - sum.real()) <= std::fabs(next.real()) * SERIES_TOLERANCE &&
                std::fabs(next.imag() - sum.imag()) <= std::fabs(next.imag()) * SERIES_TOLERANCE)
                return next;
            sum = next;
            term = term * k / z;
        }
        ORV_FAIL("series conversion issue for Ei({})", z);
    }

    // Near the positive real axis this is passed over, and the power series serves up to the
    // asymptotic radius.
    if (r > 4.5 && (x < 0.0 || std::fabs(y) > 4.5)) {
        // continued fraction of E1(-z), evaluated from the tail
        Complex c(0.0, 0.0);
        // A fixed depth of 47 levels, worked from the innermost outwards, so there is no
        // convergence test.
        for (int k = 47; k >= 1; --k) {
            const Real kk = static_cast<Real>(k);
            c = -(kk * kk) / ((2.0 * kk + 1.0) - z + c);
        }
        const Complex d = 1.0 - z + c;
        const Complex result = -exp_of(z) / d;
        return {result.real(), result.imag() + theta};
    }

    // power series (Abramowitz-Stegun 5.1.10 rearranged for fast convergence)
    Complex sum(0.0, 0.0);
    Complex term = z;
    Real inner = 1.0;
    for (int n = 1;; ++n) {
        ORV_REQUIRE(n <= 998, "series conversion issue for Ei({})", z);
        const Complex next = sum + inner * term;
        if (unchanged(sum, next)) break;
        sum = next;
        term = term * (-z) / (2.0 * static_cast<Real>(n + 1));
        // inner is 1 + 1/3 + 1/5 + ... and grows only when the next index is odd: moving to n = 3
        // adds 1/3, to n = 5 adds 1/5.
        if ((n + 1) % 2 == 1) inner += 1.0 / (2.0 * static_cast<Real>((n + 1) / 2) + 1.0);
    }
    const Complex series = exp_of(z / 2.0) * sum;
    const Real real = EULER_GAMMA + std::log(r) + series.real();
    // atan2 would add pi for negative x; on the real axis the imaginary part is acc alone, as in
    // the other two branches.
    if (y == 0.0) return {real, acc};
    return {real, acc + std::atan2(y, x) + series.imag()};
}

std::complex<Real> ci_complex(std::complex<Real> z) {
    using namespace expint_detail;
    const Real a = z.real();
    const Real b = z.imag();
    const Rotations r = rotations(z);
    const Real k = (a < 0.0 && b >= 0.0) ? PI : ((a <= 0.0 && b <= 0.0) ? -PI : 0.0);
    // b and -b become real parts here, so ei_with_acc refuses z once |Im z| reaches LOG_MAX_REAL.
    const Complex e1 = ei_with_acc(r.w1, r.acc1);
    const Complex e2 = ei_with_acc(r.w2, r.acc2);
    const Complex half = 0.5 * (e1 + e2);
    return {half.real(), half.imag() + k};
}

std::complex<Real> si_complex(std::complex<Real> z) {
    using namespace expint_detail;
    const Real a = z.real();
    const Real b = z.imag();
    // Near 0 the general formula would cancel terms of size pi to leave a small result, and at 0
    // it would subtract two infinities. The series gives 0.2 - 0.008/18 = 0.199556 for z = 0.2.
    if (std::hypot(a, b) <= 0.2) {
        Complex sum = z;
        Complex term = z;
        for (int k = 1;; ++k) {
            ORV_REQUIRE(k <= 98, "series conversion issue for Si({})", z);
            const Real kk = static_cast<Real>(k);
            term = term * (-z * z) * (2.0 * kk - 1.0) / ((2.0 * kk + 1.0) * (2.0 * kk + 1.0) * (2.0 * kk));
            const Complex next = sum + term;
            if (unchanged(sum, next)) return sum;
            sum = next;
        }
    }
    const Rotations r = rotations(z);
    const Real k = ((b < 0.0 && a > 0.0) || (a >= 0.0 && b >= 0.0)) ? PI : -PI;
    const Complex e1 = ei_with_acc(r.w1, r.acc1);
    const Complex e2 = ei_with_acc(r.w2, r.acc2);
    // For z = 1 the imaginary parts of e1 and e2 are about -0.6247 and 0.6247; less k = pi that
    // leaves -1.8922, and the factor i/2 turns it into 0.9461.
    const Complex d = e2 - e1 - Complex(0.0, k);
    return Complex(0.0, 0.5) * d;
}

}  // namespace orvane
