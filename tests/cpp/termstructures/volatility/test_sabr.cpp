/*
 * Checks the SABR volatility formula and the separate validation of its parameters. The formula is
 * compared with fixed reference values, with closed forms at the money and at zero nu, and with
 * itself a few rounding steps away from the forward. It refuses the normal form but otherwise
 * returns NaN or infinity for inadmissible inputs, so callers that need a check must run the
 * validation themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/termstructures/volatility/sabr.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace sabr_test {

constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// Fixes the volatility type so the tests pass numbers alone. The order is strike, forward, time,
// alpha, beta, nu, rho; all are of type Real, so swapped arguments would still compile.
Real lognormal(Real k, Real f, Real t, Real alpha, Real beta, Real nu, Real rho) {
    return unsafe_sabr_volatility(VolatilityType::ShiftedLognormal, k, f, t, alpha, beta, nu, rho);
}

TEST(SabrVolatility, MatchesReferenceValuesAcrossTheSmile) {
    const struct {
        Real strike;
        Real expected;
    } cases[] = {
        {0.03, 0.11661784596633339},
        {0.02, 0.1697669342578097},
        {0.04, 0.11075691306973692},
    };
    // One strike at the forward of 0.03 and one on each side; the negative rho makes the low
    // strike's volatility the highest.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strike);
        EXPECT_NEAR(lognormal(c.strike, 0.03, 1.0, 0.02, 0.5, 0.4, -0.3), c.expected, 1e-14);
    }
}

TEST(SabrVolatility, AtTheMoneyIsAlphaOverTheForwardPowerTimesTheTimeCorrection) {
    // beta = 1, rho = 0: alpha (1 + T nu^2 / 12) = 0.2 (1 + 2 * 0.09 / 12) = 0.203.
    EXPECT_NEAR(lognormal(0.05, 0.05, 2.0, 0.2, 1.0, 0.3, 0.0), 0.203, 1e-15);

    // T = 0 leaves alpha / F^(1 - beta), whatever rho and nu.
    for (const Real rho : {-0.7, 0.0, 0.5}) {
        // Both rho and nu enter through terms that vanish at T = 0 and K = F. What remains for
        // beta = 0.5 is 0.02 / sqrt(0.03), about 0.1155, and for beta = 0 it is 0.02 / 0.03, about
        // 0.6667.
        for (const Real nu : {0.0, 0.4, 1.5}) {
            SCOPED_TRACE(std::to_string(rho) + " " + std::to_string(nu));
            EXPECT_NEAR(lognormal(0.03, 0.03, 0.0, 0.02, 0.5, nu, rho), 0.02 / std::sqrt(0.03), 1e-15);
            EXPECT_NEAR(lognormal(0.03, 0.03, 0.0, 0.02, 0.0, nu, rho), 0.02 / 0.03, 1e-15);
        }
    }
}

TEST(SabrVolatility, ZeroVolOfVolTakesTheExpansionWithFactorOne) {
    // nu = 0: z = 0, so the result is C alpha / (s D) with
    // C = 1 + T alpha^2 b^2 / (24 A), A = (K F)^b, s = sqrt(A), D = 1 + L/24 + L^2/1920, L = b^2 ln(F/K)^2.
    const Real k = 0.02;
    const Real f = 0.03;
    const Real t = 1.5;
    const Real alpha = 0.02;
    const Real beta = 0.5;
    const Real b = 1.0 - beta;
    // With these inputs A = sqrt(0.0006), about 0.02449, and the expected volatility comes to
    // about 0.1276. The time correction C is about 1.00026 and the log-moneyness divisor D about
    // 1.0017, both far enough from 1 for the tolerance to notice if either were dropped.
    const Real a = std::pow(k * f, b);
    const Real log_m = std::log(f / k);
    const Real l = b * b * log_m * log_m;
    const Real d = 1.0 + l / 24.0 + l * l / 1920.0;
    const Real c = 1.0 + t * alpha * alpha * b * b / (24.0 * a);
    const Real expected = c * alpha / (std::sqrt(a) * d);
    // In the expansion rho appears multiplied by nu or inside the smile factor, so at nu = 0 one
    // expected value serves each rho. The smile factor z / x(z) is then 0 / 0 and has to be
    // replaced by its limit, 1; without that the result would be NaN.
    for (const Real rho : {-0.5, 0.0, 0.9}) {
        SCOPED_TRACE(rho);
        const Real vol = lognormal(k, f, t, alpha, beta, 0.0, rho);
        EXPECT_TRUE(std::isfinite(vol));
        EXPECT_NEAR(vol, expected, 1e-15);
    }
}

TEST(SabrVolatility, StrikesAFewUlpsFromTheForwardAreContinuousWithTheMoney) {
    const Real f = 0.03;
    const Real atm = lognormal(f, f, 1.0, 0.02, 0.5, 0.4, -0.3);
    // The sign gives the direction and the size the number of representable steps. One step at
    // 0.03 is about 3.5e-18, so even 20 steps move the strike by about 7e-17. With a smile slope
    // near -3 the volatility then changes by about 2e-16, below the tolerance, and a larger gap
    // would come from cancellation in z / x(z).
    for (const int ulps : {-8, -1, 1, 3, 20}) {
        SCOPED_TRACE(ulps);
        Real k = f;
        for (int i = 0; i < std::abs(ulps); ++i) k = std::nextafter(k, ulps > 0 ? 1.0 : 0.0);
        const Real vol = lognormal(k, f, 1.0, 0.02, 0.5, 0.4, -0.3);
        // Guards the test itself: if the loop had left k equal to f, the comparison would prove
        // nothing.
        EXPECT_NE(k, f);
        EXPECT_NEAR(vol, atm, 1e-15);
    }
    // Exactly equal strike and forward: log-moneyness 0, so no trace of a
    // rounding error in the smile factor.
    EXPECT_EQ(lognormal(f, f, 0.0, 0.02, 0.5, 0.4, -0.3), 0.02 / std::sqrt(f));
}

TEST(SabrVolatility, InadmissibleInputsComeBackAsValues) {
    // Nothing is checked: the caller answers for its inputs.
    EXPECT_TRUE(std::isnan(lognormal(-0.01, 0.03, 1.0, 0.02, 0.5, 0.4, -0.3)));
    EXPECT_TRUE(std::isnan(lognormal(NaN, 0.03, 1.0, 0.02, 0.5, 0.4, -0.3)));
    // At a zero strike (K F)^(1 - beta) is 0 and ln(F/K) is infinite, so the result may be
    // infinite or NaN; the test accepts either.
    EXPECT_FALSE(std::isfinite(lognormal(0.0, 0.03, 1.0, 0.02, 0.5, 0.4, -0.3)));
}

TEST(SabrVolatility, RefusesTheNormalForm) {
    try {
        (void)unsafe_sabr_volatility(VolatilityType::Normal, 0.03, 0.03, 1.0, 0.02, 0.5, 0.4, -0.3);
        ADD_FAILURE() << "expected CoreError";
    } catch (const CoreError& e) {
        // rfind with position 0 looks for the text at the very start, so this is a prefix test and
        // leaves the rest of the message free.
        EXPECT_EQ(e.message().rfind("normal (Bachelier) SABR volatility", 0), 0u) << e.message();
        EXPECT_EQ(std::string(e.file()), "core/termstructures/volatility/sabr.cpp");
    }
}

// The NaN rows matter because comparisons with NaN are false: a check of the form "refuse if alpha
// <= 0" would let NaN through. The bounds differ too: beta may be exactly 0 or 1 and nu may be 0,
// while alpha = 0 and rho = 1 or -1 are refused.
TEST(SabrVolatility, ValidatesTheParametersInTheOrderAlphaBetaNuRho) {
    const struct {
        Real alpha, beta, nu, rho;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {0.02, 0.5, 0.4, -0.3, nullptr},
        {0.0, 0.5, 0.4, -0.3, "alpha must be positive: 0 not allowed"},
        {-0.01, 0.5, 0.4, -0.3, "alpha must be positive: -0.01 not allowed"},
        {NaN, 0.5, 0.4, -0.3, "alpha must be positive: NaN not allowed"},
        {0.02, 0.0, 0.4, -0.3, nullptr},
        {0.02, 1.0, 0.4, -0.3, nullptr},
        {0.02, std::nextafter(1.0, 2.0), 0.4, -0.3, "beta must be in [0.0, 1.0]: 1.0000000000000002 not allowed"},
        {0.02, -0.1, 0.4, -0.3, "beta must be in [0.0, 1.0]: -0.1 not allowed"},
        {0.02, NaN, 0.4, -0.3, "beta must be in [0.0, 1.0]: NaN not allowed"},
        {0.02, 0.5, 0.0, -0.3, nullptr},
        {0.02, 0.5, -0.01, -0.3, "nu must be non negative: -0.01 not allowed"},
        {0.02, 0.5, NaN, -0.3, "nu must be non negative: NaN not allowed"},
        {0.02, 0.5, 0.4, -1.0, "rho square must be less than one: -1 not allowed"},
        {0.02, 0.5, 0.4, 1.0, "rho square must be less than one: 1 not allowed"},
        {0.02, 0.5, 0.4, NaN, "rho square must be less than one: NaN not allowed"},
        {0.02, 0.5, 0.4, 0.999, nullptr},
        // several bad values: only the first is reported
        {0.0, 2.0, -1.0, 1.5, "alpha must be positive: 0 not allowed"},
        {0.02, 2.0, -1.0, 1.5, "beta must be in [0.0, 1.0]: 2 not allowed"},
        {0.02, 0.5, -1.0, 1.5, "nu must be non negative: -1 not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "accepted");
        if (c.message == nullptr) {
            EXPECT_NO_THROW(validate_sabr_parameters(c.alpha, c.beta, c.nu, c.rho));
        } else {
            EXPECT_CORE_ERROR(validate_sabr_parameters(c.alpha, c.beta, c.nu, c.rho), c.message);
        }
    }
}

}  // namespace sabr_test
}  // namespace orvane
