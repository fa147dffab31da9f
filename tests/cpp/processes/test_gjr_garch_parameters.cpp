/*
 * Checks the step from GJR-GARCH parameters to annual coefficients, and the evolution of a spot
 * and variance pair that those coefficients drive. The coefficients are compared first with closed
 * forms at zero shift, then with numerical integrals that share no formula with the code under
 * test. The evolve tests share one fixture set and compare results exactly under the three schemes
 * for handling negative variance. Tables of bad input fix the error texts and the order in which
 * they are raised.
 */
#include "core/processes/gjr_garch_parameters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "tests/cpp/test_support.hpp"

namespace orvane::gjr_garch_parameters_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

// The argument order differs from the field order: the struct starts with v0 and omega, while here
// they come late so that they can take defaults. Swapping two arguments would still compile, since
// they are all Real.
GjrGarchParameters params(Real alpha, Real beta, Real gamma, Real lambda, Real omega = 1e-6, Real v0 = 1e-4,
                          Real d = 252.0) {
    return GjrGarchParameters{v0, omega, alpha, beta, gamma, lambda, d};
}

// E[f(z)] for z standard normal, by Simpson's rule on each side of the kink at
// `split`: an independent route to the moments of the shifted shock.
Real expectation(const std::function<Real(Real)>& f, Real split) {
    const auto simpson = [&](Real a, Real b) {
        // Simpson's rule needs an even number of intervals. Interior points get weight 4 at odd
        // indices and 2 at even ones, and the two end points get weight 1.
        constexpr int n = 8000;
        const Real h = (b - a) / n;
        const auto g = [&](Real z) { return f(z) * std::exp(-0.5 * z * z) / std::sqrt(2.0 * std::numbers::pi); };
        Real sum = g(a) + g(b);
        for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * g(a + i * h);
        return sum * h / 3.0;
    };
    // Splitting at the kink keeps each integrand smooth, without which Simpson's rule would lose
    // accuracy. Fourteen units on each side suffice for the shifts used: at split -6 the range is
    // -20 to 8, and the normal density beyond 8 is negligible.
    return simpson(split - 14.0, split) + simpson(split, split + 14.0);
}

TEST(GjrGarchParameters, CoefficientsAtZeroShiftHaveTheirClosedForms) {
    const GjrGarchCoefficients c = params(0.1, 0.8, 0.1, 0.0).coefficients();
    const Real d = 252.0;
    // This is Var(X) - Cov(X, z)^2 for lambda = 0, that is 2 alpha^2 + 2 alpha gamma + gamma^2
    // (1.25 - 2/pi). The 2/pi part is the squared covariance, which comes from the gamma term
    // alone, as z^3 averages to zero over both sides.
    const Real r = 2.0 * 0.1 * 0.1 + 2.0 * 0.1 * 0.1 + 0.1 * 0.1 * (1.25 - 2.0 / std::numbers::pi);
    EXPECT_EQ(c.initial_variance, 1e-4 * d);
    EXPECT_EQ(c.variance_intercept, 1e-6 * (d * d));
    // With no shift E[X] = alpha + gamma / 2 = 0.15, so the slope is 252 * (0.8 + 0.15 - 1) =
    // -12.6.
    EXPECT_NEAR(c.variance_slope, -12.6, 1e-12);
    EXPECT_NEAR(c.shock_loading, -0.1 * std::sqrt(d) * std::sqrt(2.0 / std::numbers::pi), 1e-14);
    EXPECT_NEAR(c.residual_loading, std::sqrt(d) * std::sqrt(r), 1e-13);
}

// The drift slope and the two loadings are moments of X = alpha Y + gamma Y
// 1{z < lambda}, Y = (z - lambda)^2: the slope needs E[X], the shock loading
// Cov(X, z) and the residual loading Var(X) - Cov(X, z)^2.
TEST(GjrGarchParameters, CoefficientsMatchTheMomentsOfTheShiftedShock) {
    // The shifts cover both signs and both tails, where the indicator is nearly always off (-6) or
    // nearly always on (4).
    const Real lambdas[] = {-6.0, -5.0, -1.3, -0.2, 0.5, 2.0, 4.0};
    const Real alpha = 0.07, beta = 0.85, gamma = 0.12, d = 252.0;
    for (const Real lambda : lambdas) {
        SCOPED_TRACE(::testing::Message() << "lambda " << lambda);
        const auto x = [&](Real z) {
            const Real y = (z - lambda) * (z - lambda);
            return alpha * y + (z < lambda ? gamma * y : 0.0);
        };
        const Real mean = expectation(x, lambda);
        const Real cov = expectation([&](Real z) { return x(z) * z; }, lambda);
        const Real var = expectation([&](Real z) { return x(z) * x(z); }, lambda) - mean * mean;
        const GjrGarchCoefficients c = params(alpha, beta, gamma, lambda).coefficients();
        // The tolerance grows with the mean because X grows with the square of the shift.
        EXPECT_NEAR(c.variance_slope, d * (beta + mean - 1.0), 1e-9 * d * (1.0 + mean));
        EXPECT_NEAR(c.shock_loading, std::sqrt(d) * cov, 1e-9 * std::sqrt(d) * (1.0 + std::fabs(cov)));
        // The tolerance is looser here because two close numbers are subtracted. At lambda = 4 the
        // variance is about 2.38 and the squared covariance about 2.31, which leaves only about
        // 0.07.
        EXPECT_NEAR(c.residual_loading, std::sqrt(d) * std::sqrt(var - cov * cov), 1e-7 * std::sqrt(d));
    }
}

TEST(GjrGarchParameters, CoefficientsRefuseBadParameters) {
    struct Case {
        GjrGarchParameters p;
        const char* message;  // null: accepted
    };
    // A negative gamma is accepted while alpha + gamma stays nonnegative: 0.2 - 0.1 passes and 0.0
    // - 0.1 does not. Alpha must also be nonnegative by itself, so -0.1 with gamma 0.2 is refused
    // although the sum is positive.
    const Case cases[] = {
        {params(0.1, 0.8, 0.1, kNaN), "GJR-GARCH parameters must be finite"},
        {params(0.1, 0.8, 0.1, 0.0, kInf), "GJR-GARCH parameters must be finite"},
        {params(0.1, 0.8, 0.1, 0.0, 1e-6, 1e-4, kNaN), "GJR-GARCH parameters must be finite"},
        {params(0.0, 0.8, -0.1, 0.0), "invalid GJR-GARCH parameter domain"},
        {params(0.2, 0.8, -0.1, 0.0), nullptr},
        {params(-0.1, 0.8, 0.2, 0.0), "invalid GJR-GARCH parameter domain"},
        {params(0.1, -0.8, 0.1, 0.0), "invalid GJR-GARCH parameter domain"},
        {params(0.1, 0.8, 0.1, 0.0, -1e-9), "invalid GJR-GARCH parameter domain"},
        {params(0.1, 0.8, 0.1, 0.0, 1e-6, -1e-9), "invalid GJR-GARCH parameter domain"},
        {params(0.1, 0.8, 0.1, 0.0, 1e-6, 1e-4, 0.0), "invalid GJR-GARCH parameter domain"},
        // omega and v0 of 0 are inside the domain (only the model refuses them)
        {params(0.1, 0.8, 0.1, 0.0, 0.0, 0.0), nullptr},
        {params(0.6, 0.3, -0.5, 0.0), nullptr},
        // lambda^4 overflows the residual variance
        {params(0.1, 0.8, 0.1, 1e80), "GJR-GARCH residual diffusion variance is not representable"},
        // D^2 overflows the intercept
        {params(0.1, 0.8, 0.1, 0.0, 1e-6, 1e-4, 1e160), "GJR-GARCH annual coefficients are not representable"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        if (cases[i].message) {
            EXPECT_CORE_ERROR((void)cases[i].p.coefficients(), cases[i].message);
        } else {
            EXPECT_NO_THROW((void)cases[i].p.coefficients());
        }
    }
}

class GjrGarchEvolve : public ::testing::Test {
protected:
    // A nonzero shift keeps the fixture away from the special case lambda = 0. GoogleTest builds a
    // new fixture for each test, so no state carries over.
    GjrGarchCoefficients c = params(0.1, 0.8, 0.1, 0.3).coefficients();
};

TEST_F(GjrGarchEvolve, FollowsTheStatedTransitionUnderEveryScheme) {
    struct Case {
        GjrGarchScheme scheme;
        Real v;
        // What a scheme makes of the raw variance: vol scales the shocks and the spot drift, base
        // is the value the step starts from, and drift_variance multiplies the slope. The schemes
        // agree for positive variance and differ only below zero.
        Real vol, base, drift_variance;
    };
    const Real v = 0.04, neg = -0.01;
    const Case cases[] = {
        {GjrGarchScheme::PartialTruncation, v, std::sqrt(v), v, v},
        {GjrGarchScheme::FullTruncation, v, std::sqrt(v), v, v},
        {GjrGarchScheme::Reflection, v, std::sqrt(v), v, v},
        {GjrGarchScheme::PartialTruncation, neg, 0.0, neg, neg},
        {GjrGarchScheme::FullTruncation, neg, 0.0, neg, 0.0},
        {GjrGarchScheme::Reflection, neg, std::sqrt(-neg), -neg, -neg},
    };
    const Real s = 100.0, z1 = 0.7, z2 = -1.1, dt = 1.0 / 252.0, rate = 0.02;
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(k.scheme) << " v " << k.v);
        const GjrGarchState next = c.evolve({s, k.v}, {z1, z2}, k.scheme, dt, rate);
        const Real sqrt_dt = std::sqrt(dt);
        // Equality is exact, so the expected expressions must keep this grouping of operations.
        // Rewriting vol * (vol * -0.5) as -0.5 * v could change the last bit and fail the test.
        EXPECT_EQ(next[0], s * std::exp(sqrt_dt * (z1 * k.vol) + dt * (rate + k.vol * (k.vol * (-0.5)))));
        EXPECT_EQ(next[1], k.vol * sqrt_dt * k.vol * (c.shock_loading * z1 + c.residual_loading * z2) +
                               (k.base + dt * (c.variance_intercept + c.variance_slope * k.drift_variance)));
    }
}

TEST_F(GjrGarchEvolve, NegativeVarianceUnderFullTruncationOnlyDrifts) {
    // Here vol and drift_variance are both zero, so the shocks drop out. The spot grows at the
    // bare rate and the variance gains only the intercept times dt.
    const GjrGarchState next = c.evolve({100.0, -0.02}, {1.5, -2.0}, GjrGarchScheme::FullTruncation, 0.25, 0.03);
    EXPECT_EQ(next[0], 100.0 * std::exp(0.25 * 0.03));
    EXPECT_EQ(next[1], -0.02 + 0.25 * c.variance_intercept);
}

TEST_F(GjrGarchEvolve, ZeroStepReturnsSpotAndBase) {
    const GjrGarchState shocks{0.3, -0.4};
    EXPECT_EQ(c.evolve({100.0, 0.04}, shocks, GjrGarchScheme::PartialTruncation, 0.0, 0.05),
              (GjrGarchState{100.0, 0.04}));
    EXPECT_EQ(c.evolve({100.0, -0.04}, shocks, GjrGarchScheme::FullTruncation, 0.0, 0.05),
              (GjrGarchState{100.0, -0.04}));
    // Reflection applies to the starting variance even when no time passes, so -0.04 comes back as
    // 0.04, whereas the truncation schemes return it unchanged.
    EXPECT_EQ(c.evolve({100.0, -0.04}, shocks, GjrGarchScheme::Reflection, -0.0, 0.05),
              (GjrGarchState{100.0, 0.04}));
}

TEST_F(GjrGarchEvolve, RefusesBadInputsInOrder) {
    const auto fc = GjrGarchScheme::FullTruncation;
    struct Case {
        GjrGarchState state;
        std::array<Real, 2> shocks;
        Real dt, rate;
        const char* message;
    };
    const char* state = "GJR-GARCH state requires positive finite spot and finite variance";
    const char* step = "GJR-GARCH step must be finite and non-negative";
    const char* shocks = "GJR-GARCH rates and shocks must be finite";
    // The first row is bad in state, step and rate and must report the state; the third has a bad
    // shock too but reports the step. The last two rows have valid inputs, so the state error
    // comes from checking the result: exp(700) is about 1e304, and times 1e300 it overflows.
    const Case cases[] = {
        {{0.0, 0.04}, {0.0, 0.0}, kNaN, kNaN, state},
        {{100.0, kInf}, {0.0, 0.0}, 0.1, 0.0, state},
        {{100.0, 0.04}, {kNaN, 0.0}, -1e-300, 0.0, step},
        {{100.0, 0.04}, {0.0, 0.0}, kInf, 0.0, step},
        {{100.0, 0.04}, {0.0, 0.0}, 0.1, kInf, shocks},
        {{100.0, 0.04}, {0.0, kNaN}, 0.1, 0.0, shocks},
        // the new spot overflows
        {{1e300, 0.04}, {0.0, 0.0}, 1.0, 700.0, state},
        // the new spot underflows to zero
        {{1e-300, 0.04}, {0.0, 0.0}, 1.0, -700.0, state},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_CORE_ERROR((void)c.evolve(cases[i].state, cases[i].shocks, fc, cases[i].dt, cases[i].rate),
                          cases[i].message);
    }
}

TEST(GjrGarchParameters, ValidateStateNeedsPositiveFiniteSpotAndFiniteVariance) {
    const char* message = "GJR-GARCH state requires positive finite spot and finite variance";
    // A negative variance is a legal state, because the truncation schemes can leave the raw
    // variance below zero between steps. The spot must be strictly positive, which rules out -0.0
    // as well.
    EXPECT_NO_THROW(validate_state({1.0, -5.0}));
    EXPECT_CORE_ERROR(validate_state({-0.0, 0.04}), message);
    EXPECT_CORE_ERROR(validate_state({kInf, 0.04}), message);
    EXPECT_CORE_ERROR(validate_state({1.0, kNaN}), message);
}

}  // namespace orvane::gjr_garch_parameters_test
