/*
 * Checks a mean-reverting Gaussian process against its closed-form mean and variance. Each test
 * makes its own process from plain numbers, with no quotes or curves involved. Several results are
 * compared bit for bit, so regrouping the arithmetic in the process can fail a test even when the
 * mathematics is unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/processes/ornstein_uhlenbeck_process.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace ornstein_uhlenbeck_process_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
// Exactly 2^-26, the square root of the double epsilon 2^-52. The literal has enough digits to
// round to that power of two, which the boundary rows below depend on.
constexpr Real kTwoPowMinus26 = 1.4901161193847656e-8;

TEST(OrnsteinUhlenbeckProcess, ConstructionRefusesOnlyANegativeOrNaNVolatility) {
    EXPECT_CORE_ERROR((void)OrnsteinUhlenbeckProcess::make(0.1, -0.1), "negative volatility given");
    // NaN needs its own case, because a plain "volatility < 0" test is false for it and would let
    // it through.
    EXPECT_CORE_ERROR((void)OrnsteinUhlenbeckProcess::make(0.1, kNaN), "negative volatility given");
    // everything else is taken as given
    EXPECT_NO_THROW((void)OrnsteinUhlenbeckProcess::make(-3.0, -0.0, kNaN, kNaN));
    // Four different values, so that a mix-up in the order speed, volatility, start, level shows
    // in the getters.
    const auto process = OrnsteinUhlenbeckProcess::make(0.5, 0.2, 0.03, 0.05);
    EXPECT_EQ(process->speed(), 0.5);
    EXPECT_EQ(process->volatility(), 0.2);
    EXPECT_EQ(process->x0(), 0.03);
    EXPECT_EQ(process->level(), 0.05);
}

TEST(OrnsteinUhlenbeckProcess, VarianceSwitchesToTheLinearFormBelowTwoPowMinus26) {
    const Real sigma = 0.3;
    const Real dt = 2.0;
    struct Case {
        Real speed;
        Real expected;
    };
    // A speed of 1e-9 lies below the switch and gives 0.09 * 2 = 0.18 exactly. The boundary itself
    // belongs to the exponential form, so the comparison must be strict and use the absolute
    // value. There the variance differs from 0.18 by roughly 0.18 * speed * dt, about 5e-9, which
    // fits the 1e-8 tolerance.
    const Case cases[] = {
        {0.0, sigma * sigma * dt},
        {1e-9, sigma * sigma * dt},
        {-1e-9, sigma * sigma * dt},
        // at 2^-26 the exponential form holds, in its stated evaluation order
        {kTwoPowMinus26, sigma * (sigma * 0.5) / kTwoPowMinus26 * (1.0 - std::exp(dt * (-2.0 * kTwoPowMinus26)))},
        {-kTwoPowMinus26,
         sigma * (sigma * 0.5) / -kTwoPowMinus26 * (1.0 - std::exp(dt * (-2.0 * -kTwoPowMinus26)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed);
        const auto process = OrnsteinUhlenbeckProcess::make(c.speed, sigma, 0.0, 0.0);
        // The time 7 and state 123 are arbitrary: the variance must depend on the step length
        // only.
        EXPECT_EQ(process->variance(7.0, 123.0, dt), c.expected);
        EXPECT_EQ(process->std_deviation(7.0, 123.0, dt), std::sqrt(c.expected));
        // both sides of the switch agree with sigma^2 dt to first order in the speed
        EXPECT_NEAR(process->variance(0.0, 0.0, dt), sigma * sigma * dt, 1e-8);
    }
}

TEST(OrnsteinUhlenbeckProcess, MomentsAreThoseOfTheExactGaussianTransition) {
    const Real a = 0.8, sigma = 0.25, x0 = 0.1, level = 0.04;
    const auto process = OrnsteinUhlenbeckProcess::make(a, sigma, x0, level);
    EXPECT_EQ(process->drift(3.0, 0.07), a * (level - 0.07));
    EXPECT_EQ(process->diffusion(3.0, 0.07), sigma);

    const Real dt = 1.5;
    const Real mean = process->expectation(0.0, x0, dt);
    EXPECT_NEAR(mean, level + (x0 - level) * std::exp(-a * dt), 1e-16);
    const Real variance = process->variance(0.0, x0, dt);
    // This groups the factors differently from the process, hence a tolerance instead of equality.
    // The value is 0.0390625 * (1 - exp(-2.4)), about 0.0355.
    EXPECT_NEAR(variance, sigma * sigma / (2.0 * a) * (1.0 - std::exp(-2.0 * a * dt)), 1e-16);

    // the default evolve is expectation + std_deviation * dw
    for (const Real dw : {-2.0, 0.0, 0.7}) {
        SCOPED_TRACE(::testing::Message() << "dw " << dw);
        EXPECT_EQ(process->evolve(0.0, x0, dt, dw), mean + std::sqrt(variance) * dw);
    }
    // two half steps chain into one step: the mean reverts exponentially
    const Real half = process->expectation(0.0, process->expectation(0.0, x0, dt / 2), dt / 2);
    // Each half step shrinks the distance to the level by exp(-0.6), and two of them give
    // exp(-1.2), the factor of the full step.
    EXPECT_NEAR(half, mean, 1e-16);
}

TEST(OrnsteinUhlenbeckProcess, HasNoDateConversion) {
    const auto process = OrnsteinUhlenbeckProcess::make(0.1, 0.01);
    EXPECT_CORE_ERROR((void)process->time(Date(1, Month::January, 2026)), "date/time conversion not supported");
}

}  // namespace ornstein_uhlenbeck_process_test
}  // namespace orvane
