/*
 * Checks ApHelper, which splits an undiscounted Heston call into a control variate with a closed
 * value and an integrand for the remainder. A helper is built from a variate, a characteristic
 * function, maturity, forward, strike and alpha; call_price then joins its two parts with a
 * Gauss-Laguerre rule. Some tests compare whole prices across variates and contours, the others
 * look at one ingredient: the average variance, the contour angle or the closed value.
 */
#include "core/pricingengines/vanilla/ap_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/instruments/option_type.hpp"
#include "core/math/integrals/gaussian_quadrature.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using CV = ApHelper::ControlVariate;

// The order is kappa, theta, sigma, rho, v0. With v0 equal to theta the expected variance stays at
// 0.04, so its average is 0.04 for any maturity.
const HestonChf REFERENCE{1.5, 0.04, 0.3, -0.7, 0.04};
constexpr Real REFERENCE_CALL = 7.540266638818706;  // S = K = 100, r = q = 0, t = 1

// The result carries no discount factor, so it equals a present value only at zero rates, as in
// REFERENCE_CALL. The fwd passed here must be the one the helper was built with.
Real call_price(const ApHelper& helper, const GaussianQuadrature& rule, Real fwd) {
    const Real integral = rule.integrate([&helper](Real u) { return helper.evaluate(u); });
    return helper.control_variate_value() + fwd / std::numbers::pi * integral;
}

TEST(ApHelper, EveryControlVariateReproducesTheReferenceCall) {
    const GaussianQuadrature rule = GaussianQuadrature::laguerre(128, 0.0);
    const struct {
        const char* name;
        CV cv;
    } cases[] = {{"AndersenPiterbarg", CV::AndersenPiterbarg},
                 {"AndersenPiterbargOptCV", CV::AndersenPiterbargOptCV},
                 {"AsymptoticChF", CV::AsymptoticChF},
                 {"AngledContour", CV::AngledContour},
                 {"AngledContourNoCV", CV::AngledContourNoCV}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The split between closed value and integral differs from variate to variate, but their
        // sum may not: a mistake in either part shows up as a wrong total.
        const ApHelper helper(c.cv, REFERENCE, 1.0, 100.0, 100.0, -0.5);
        EXPECT_NEAR(call_price(helper, rule, 100.0), REFERENCE_CALL, 1e-6);
    }
}

TEST(ApHelper, AverageVarianceOfEachVariate) {
    // deterministic-variance average for the plain variates
    const Real expected = 0.05 + (1.0 - std::exp(-2.0 * 0.5)) * (0.03 - 0.05) / (2.0 * 0.5);
    // Here kappa is 2, theta 0.05 and v0 0.03, so over half a year the expected average is 0.05 -
    // 0.6321 x 0.02 = 0.03736.
    const HestonChf chf{2.0, 0.05, 0.4, -0.5, 0.03};
    EXPECT_DOUBLE_EQ(ApHelper(CV::AndersenPiterbarg, chf, 0.5, 100.0, 100.0, -0.5).v_avg(), expected);
    EXPECT_DOUBLE_EQ(ApHelper(CV::AngledContour, chf, 0.5, 100.0, 100.0, -0.5).v_avg(), expected);
    // the optimised one matches phi at i alpha: exp(-v t / 8) for alpha = -1/2
    const ApHelper opt(CV::AndersenPiterbargOptCV, chf, 0.5, 100.0, 100.0, -0.5);
    // For constant variance v, phi(u) is exp(-v t (u^2 + iu) / 2). At u = -i/2 the bracket is -1/4
    // + 1/2 = 1/4, which gives the 8 in the divisor; t is 0.5.
    EXPECT_NEAR(std::exp(-opt.v_avg() * 0.5 / 8.0), chf.chf({0.0, -0.5}, 0.5).real(), 1e-15);
    EXPECT_NE(opt.v_avg(), expected);
}

TEST(ApHelper, ContourAngleTurnsOnlyWhenMoneynessAndSkewDisagree) {
    const Real tan15 = std::tan(std::numbers::pi / 12.0);
    struct Case {
        CV cv;
        Real fwd;
        Real expected;
    };
    // rho = -0.7: r = rho - sigma freq / V is negative unless freq is well below zero.
    const Case cases[] = {
        {CV::AngledContour, 120.0, tan15},    {CV::AngledContour, 80.0, 0.0},  // r > 0 for freq << 0
        {CV::AngledContour, 99.0, 0.0},       {CV::AngledContourNoCV, 120.0, tan15},
        {CV::AsymptoticChF, 120.0, tan15},    {CV::AndersenPiterbarg, 120.0, 0.0},
        {CV::AndersenPiterbargOptCV, 120.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.cv) << " fwd " << c.fwd);
        // For a forward of 120, freq = ln 1.2 is positive and r is negative, so the signs disagree
        // and the contour turns by 15 degrees. The two AndersenPiterbarg variates stay at zero for
        // the same forward.
        EXPECT_EQ(ApHelper(c.cv, REFERENCE, 1.0, c.fwd, 100.0, -0.5).tan_phi(), c.expected);
    }
    // a positive skew turns the angle the other way for a low forward
    const HestonChf positive{1.5, 0.04, 0.3, 0.7, 0.04};
    // Now freq = ln 0.8 is negative while r = 0.7 + 0.3 x 0.223 / V is positive. The signs
    // disagree again, and the angle takes the sign of freq.
    EXPECT_EQ(ApHelper(CV::AngledContour, positive, 1.0, 80.0, 100.0, -0.5).tan_phi(), -tan15);
}

TEST(ApHelper, ContourAnglePricesStayAccurateAwayFromTheMoney) {
    const GaussianQuadrature rule = GaussianQuadrature::laguerre(128, 0.0);
    for (const Real fwd : {70.0, 85.0, 120.0, 150.0}) {
        SCOPED_TRACE(::testing::Message() << "fwd " << fwd);
        const Real plain = call_price(ApHelper(CV::AndersenPiterbarg, REFERENCE, 1.0, fwd, 100.0, -0.5), rule, fwd);
        const Real angled = call_price(ApHelper(CV::AngledContour, REFERENCE, 1.0, fwd, 100.0, -0.5), rule, fwd);
        EXPECT_NEAR(angled, plain, 1e-9);
        // An undiscounted call is worth more than its intrinsic value, 20 for a forward of 120.
        // This guards against both contours agreeing on a wrong price.
        EXPECT_GT(plain, std::max(fwd - 100.0, 0.0));
    }
}

TEST(ApHelper, NoControlVariateValueIsTheResiduesTheContourCrossed) {
    struct Case {
        Real alpha;
        Real expected;  // fwd = 110, strike = 100
    };
    // The pole at alpha = 0 contributes the forward and the one at -1 takes away the strike, each
    // by half when the contour runs through it. So 0 gives 110 / 2 = 55, -1 gives 110 - 50 = 60,
    // and -1.5 gives 110 - 100 = 10.
    const Case cases[] = {
        {0.5, 0.0}, {0.0, 55.0}, {-0.5, 110.0}, {-1.0, 60.0}, {-1.5, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha);
        EXPECT_EQ(ApHelper(CV::AngledContourNoCV, REFERENCE, 1.0, 110.0, 100.0, c.alpha).control_variate_value(),
                  c.expected);
    }
}

TEST(ApHelper, BlackControlVariateValueIsTheUndiscountedBlackCall) {
    const ApHelper helper(CV::AndersenPiterbarg, REFERENCE, 2.0, 105.0, 100.0, -0.5);
    // The total standard deviation is sqrt(0.08), about 0.283, and the final 1.0 is the discount
    // factor that leaves the value undiscounted.
    const Real expected = BlackCalculator(OptionType::Call, 100.0, 105.0, std::sqrt(0.04 * 2.0), 1.0).value();
    EXPECT_DOUBLE_EQ(helper.control_variate_value(), expected);
}

TEST(ApHelper, AsymptoticControlVariateNeedsAlphaMinusOneHalf) {
    // Construction accepts alpha = -0.4; the refusal comes when the closed value is asked for, so
    // the helper is built outside the error check.
    const ApHelper helper(CV::AsymptoticChF, REFERENCE, 1.0, 100.0, 100.0, -0.4);
    EXPECT_CORE_ERROR((void)helper.control_variate_value(), "alpha must be equal to -0.5");
    // the other variates accept any alpha
    EXPECT_NO_THROW((void)ApHelper(CV::AngledContour, REFERENCE, 1.0, 100.0, 100.0, -0.4).control_variate_value());
}

}  // namespace
}  // namespace orvane
