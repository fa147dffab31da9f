/*
 * Checks the Heston characteristic function of the log-return against identities that hold for any
 * parameters, against its limit as sigma vanishes, and against itself along two routes. chf
 * returns the function, choosing between a small-sigma expansion and the closed form, while ln_chf
 * returns the logarithm of the closed form. Exponentiating ln_chf therefore gives the reference
 * that shows which route chf took and how well the two agree.
 */
#include "core/pricingengines/vanilla/heston_chf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace orvane {
namespace {

using Complex = std::complex<Real>;

struct ParamCase {
    const char* name;
    // The braces fill this in the order kappa, theta, sigma, rho, v0, so the reference case has
    // sigma 0.3 and rho -0.7.
    HestonChf chf;
};

// Closed-form branch in several regimes, and the small-sigma expansion.
const std::vector<ParamCase>& parameter_sets() {
    // Built on the first call and kept, so the returned reference stays valid for the whole run.
    static const std::vector<ParamCase> cases = {
        {"reference", {1.5, 0.04, 0.3, -0.7, 0.04}},
        {"uncorrelated high vol of vol", {1.0, 0.04, 1.5, 0.0, 0.04}},
        {"rho = +1, kappa < rho sigma", {0.5, 0.09, 2.0, 1.0, 0.2}},
        {"rho = -1", {3.0, 0.02, 0.8, -1.0, 0.01}},
        {"tiny kappa, closed form", {1e-9, 0.04, 1e-7, -0.5, 0.04}},
        {"small sigma expansion", {1.0, 0.04, 1e-7, -0.7, 0.06}},
    };
    return cases;
}

// At z = 0 the function is the total probability. At z = -i it is E[exp(X)], which is 1 because X
// is the log-return relative to the forward.
TEST(HestonChf, IsOneAtZeroAndAtMinusI) {
    for (const ParamCase& c : parameter_sets()) {
        for (const Real t : {0.1, 1.0, 5.0}) {
            SCOPED_TRACE(::testing::Message() << c.name << " t=" << t);
            for (const Complex z : {Complex(0.0, 0.0), Complex(0.0, -1.0)}) {
                const Complex phi = c.chf.chf(z, t);
                EXPECT_NEAR(phi.real(), 1.0, 1e-14) << z;
                EXPECT_NEAR(phi.imag(), 0.0, 1e-14) << z;
            }
        }
    }
}

TEST(HestonChf, ClosedFormMatchesTheDeterministicVarianceLimitAsSigmaVanishes) {
    // sigma -> 0: X ~ N(-V/2, V) with V the integrated deterministic variance.
    const Real kappa = 1.5, theta = 0.04, v0 = 0.06, t = 1.0;
    // With these numbers V = 0.04 + 0.02 * (1 - exp(-1.5)) / 1.5, about 0.05036.
    const Real v = theta * t + (v0 - theta) * (1.0 - std::exp(-kappa * t)) / kappa;
    const HestonChf chf{kappa, theta, 1e-4, -0.7, v0};
    for (const Complex z : {Complex(1.3, -0.4), Complex(5.0, 0.2), Complex(0.5, -1.0)}) {
        SCOPED_TRACE(::testing::Message() << z);
        // The exponent of N(-V/2, V) is -i z V/2 - z^2 V/2, which factors into this form and is
        // zero at z = -i.
        const Complex expected = std::exp(-v / 2.0 * z * (z + Complex(0.0, 1.0)));
        // The allowance grows with |z|^3, as the effect of a small sigma grows with z. At 1.3 -
        // 0.4i, where |z| is 1.36, it is about 2.5e-3.
        EXPECT_NEAR(std::abs(chf.chf(z, t) - expected), 0.0, 1e-3 * std::abs(z) * std::abs(z) * std::abs(z));
    }
}

TEST(HestonChf, BranchChoiceAtSmallSigma) {
    const std::vector<Complex> zs = {Complex(1.3, -0.4), Complex(5.0, 0.2), Complex(20.0, -0.5), Complex(0.5, -1.0)};
    // kappa = 1 takes the expansion: it agrees with the closed form to rounding
    // without being the closed form's bits.
    {
        const HestonChf chf{1.0, 0.04, 1e-7, -0.7, 0.06};
        bool differs = false;
        for (const Complex z : zs) {
            SCOPED_TRACE(::testing::Message() << "expansion " << z);
            const Complex closed = std::exp(chf.ln_chf(z, 1.0));
            const Complex phi = chf.chf(z, 1.0);
            EXPECT_NEAR(std::abs(phi - closed), 0.0, 1e-14);
            // Closeness alone would also pass if chf had used the closed form. One unequal point
            // out of four is enough, because single points may round to the same bits.
            differs = differs || phi != closed;
        }
        EXPECT_TRUE(differs);
    }
    // sigma = 1e-6 still expands; its first- and second-order terms must carry
    // it onto the closed form.
    for (const Real rho : {-0.7, 0.0, 0.5}) {
        const HestonChf chf{1.5, 0.04, 1e-6, rho, 0.06};
        for (const Complex z : zs) {
            SCOPED_TRACE(::testing::Message() << "sigma 1e-6 rho " << rho << " " << z);
            EXPECT_NEAR(std::abs(chf.chf(z, 1.0) - std::exp(chf.ln_chf(z, 1.0))), 0.0, 1e-14);
        }
    }
    // kappa = 1e-9 is below the expansion's range: exactly the closed form.
    {
        const HestonChf chf{1e-9, 0.04, 1e-7, -0.7, 0.06};
        for (const Complex z : zs) {
            SCOPED_TRACE(::testing::Message() << "closed " << z);
            const Complex phi = chf.chf(z, 1.0);
            EXPECT_EQ(phi, std::exp(chf.ln_chf(z, 1.0)));
            // For an imaginary part s between -1 and 0 the modulus is at most E[exp(-s X)], which
            // is convex in s and 1 at both ends. The point 5 + 0.2i lies outside that strip and
            // stays below 1 through the decay in its real part.
            EXPECT_LE(std::abs(phi), 1.0 + 1e-12);
        }
    }
}

TEST(HestonChf, LnChfIsFiniteAndContinuousWhereDVanishes) {
    // rho = 0, sigma = 1, kappa = 3/8, z = i/8: beta^2 = -sigma^2 z(z + i) exactly.
    const HestonChf chf{0.375, 0.04, 1.0, 0.0, 0.04};
    // Here beta is 3/8, so beta^2 = 9/64, and z(z + i) = (i/8)(9i/8) = -9/64. These fractions are
    // exact in binary, so d is exactly zero and a division by it would show up as a NaN or an
    // infinity.
    const Complex z(0.0, 0.125);
    const Complex at = chf.ln_chf(z, 1.0);
    EXPECT_TRUE(std::isfinite(at.real()) && std::isfinite(at.imag())) << at;
    // A finite value could still be the wrong one, so it is compared with a point just beside the
    // zero, where the general formula applies.
    const Complex near = chf.ln_chf(z + Complex(1e-7, 0.0), 1.0);
    EXPECT_NEAR(std::abs(at - near), 0.0, 1e-6);
    const Complex phi = chf.chf(z, 1.0);
    EXPECT_TRUE(std::isfinite(phi.real()) && std::isfinite(phi.imag())) << phi;
}

TEST(HestonChf, ExpIsConsistentWithLnChfAndConjugateSymmetric) {
    const HestonChf chf{1.5, 0.04, 0.3, -0.7, 0.04};
    for (const Real u : {0.3, 2.0, 17.0, 150.0}) {
        SCOPED_TRACE(::testing::Message() << "u=" << u);
        // A real law: phi(-u) = conj(phi(u)).
        const Complex plus = chf.chf(Complex(u, 0.0), 1.0);
        const Complex minus = chf.chf(Complex(-u, 0.0), 1.0);
        EXPECT_NEAR(std::abs(plus - std::conj(minus)), 0.0, 1e-15);
        // On the real axis the modulus of a characteristic function cannot exceed 1.
        EXPECT_LE(std::abs(plus), 1.0);
    }
}

}  // namespace
}  // namespace orvane
