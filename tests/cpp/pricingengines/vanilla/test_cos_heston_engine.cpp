/*
 * Checks the Heston engine that prices by a cosine expansion with N terms over an interval centred
 * on the first cumulant c1, with half-width L sqrt(c2). The cumulants are tested first, against
 * stored values and against a numerical contour integral, because the interval rests on them.
 * Prices are then compared with reference values, the analytic engine, parity, and two cases with
 * a closed answer: a strike outside the interval and a one-term series. The rest covers refusals
 * and the engine's duty to follow its model after set_params.
 */
#include "core/pricingengines/vanilla/cos_heston_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "core/math/array.hpp"
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "tests/cpp/pricingengines/vanilla/heston_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::vanilla_testing {
namespace {

using Complex = std::complex<Real>;
constexpr Real kCosInf = std::numeric_limits<Real>::infinity();
constexpr Real kCosNaN = std::numeric_limits<Real>::quiet_NaN();

// The n-th cumulant as n! times the w^n Taylor coefficient of ln phi(-i w),
// by the trapezoidal rule on a circle around w = 0 (exponentially accurate
// for a function analytic on the disc), independent of the closed forms.
Real contour_cumulant(const HestonChf& p, Real t, int n) {
    constexpr int POINTS = 64;
    // The circle must stay inside the disc on which the log characteristic function is analytic,
    // or the sum would no longer give Taylor coefficients.
    constexpr Real RADIUS = 0.25;
    Complex sum = 0.0;
    for (int j = 0; j < POINTS; ++j) {
        // Equally spaced points on the unit circle; j = 16 of 64, for example, is the angle pi/2
        // and gives i.
        const Complex e = std::polar(1.0, 2.0 * std::numbers::pi * j / POINTS);
        const Complex w = RADIUS * e;
        // Dividing by e^n turns the wanted power into a constant while the other powers cancel
        // around the circle. What survives are the powers n + 64, n + 128 and so on, damped by at
        // least RADIUS^64. The factor -i makes the series coefficients real.
        sum += p.ln_chf(Complex(0.0, -1.0) * w, t) / std::pow(e, n);
    }
    // Averages over the points, undoes the radius and multiplies by n!. For n = 4 that is a factor
    // 24 / 0.25^4 = 6144 on the mean.
    return std::tgamma(n + 1.0) * sum.real() / POINTS / std::pow(RADIUS, n);
}

TEST(CosHestonEngine, CumulantsOfTheReferenceModel) {
    struct Case {
        int n;
        Real t;
        Real expected;
    };
    // The first row can be checked by hand: with v0 = theta = 0.04 the expected variance stays at
    // 0.04, so the log-price has mean -0.04 / 2 * t = -0.02 at one year.
    const Case cases[] = {
        {1, 1.0, -0.02},
        {2, 1.0, 0.04281205040751759},
        {3, 1.0, -0.009271210373392634},
        {4, 1.0, 0.0036778377954532245},
        {4, 0.5, 0.00063337887381967},
        {4, 5.0, 0.07437525087401671},
    };
    const HestonTestMarket m;
    const auto engine = CosHestonEngine::make(m.heston_model(), 200, 16.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "c" << c.n << " at t = " << c.t);
        const Real value = c.n == 1   ? engine->c1(c.t)
                           : c.n == 2 ? engine->c2(c.t)
                           : c.n == 3 ? engine->c3(c.t)
                                      : engine->c4(c.t);
        EXPECT_NEAR(value, c.expected, 1e-12 * std::abs(c.expected));
    }
    for (const Real t : {0.5, 1.0, 5.0}) {
        SCOPED_TRACE(::testing::Message() << "t = " << t);
        // At zero the characteristic function is the total probability, so it must be exactly 1
        // with no imaginary part.
        EXPECT_EQ(engine->chf(0.0, t), Complex(1.0, 0.0));
    }
}

TEST(CosHestonEngine, CumulantsAgreeWithTheTaylorCoefficientsOfTheLogChf) {
    struct Case {
        const char* name;
        HestonChf p;
        Real t;
    };
    // HestonChf is filled as kappa, theta, sigma, rho, v0. The sets differ in the sign of rho, in
    // the order of v0 and theta and in maturity, so that a wrong term in a closed form cannot hide
    // behind v0 = theta.
    const Case cases[] = {
        {"reference", {1.5, 0.04, 0.3, -0.7, 0.04}, 1.0},
        {"positive rho, v0 above theta", {0.8, 0.05, 0.6, 0.4, 0.09}, 2.0},
        {"fast reversion, short maturity", {4.0, 0.02, 0.9, -0.3, 0.01}, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The static overloads take parameters directly and need no engine or market.
        const Real closed[] = {CosHestonEngine::c1(c.p, c.t), CosHestonEngine::c2(c.p, c.t),
                               CosHestonEngine::c3(c.p, c.t), CosHestonEngine::c4(c.p, c.t)};
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(::testing::Message() << "c" << n);
            const Real reference = contour_cumulant(c.p, c.t, n);
            // The absolute part keeps the bound meaningful when a cumulant is so small that
            // rounding in the contour sum dominates.
            EXPECT_NEAR(closed[n - 1], reference, 1e-10 * std::abs(reference) + 1e-15);
        }
    }
}

TEST(CosHestonEngine, InspectorsReadTheModelAtCallTime) {
    const HestonTestMarket m(0.05, 0.02);
    const auto model = m.heston_model();
    const auto engine = CosHestonEngine::make(model, 200, 16.0);
    EXPECT_NEAR(engine->mu_t(2.0), 0.06, 1e-15);  // ln(Dq / Dr) = (r - q) t
    EXPECT_EQ(engine->chf(1.3, 0.7), HestonParams{}.chf().chf(Complex(1.3, 0.0), 0.7));

    model->borrow_mut()->set_params(Array{0.05, 2.0, 0.5, -0.3, 0.03});  // theta, kappa, sigma, rho, v0
    // The same values as the vector above, but with kappa ahead of theta.
    const HestonChf moved{2.0, 0.05, 0.5, -0.3, 0.03};
    const HestonChf p = engine->parameters();
    EXPECT_EQ(p.kappa, 2.0);
    EXPECT_EQ(p.theta, 0.05);
    EXPECT_EQ(p.sigma, 0.5);
    EXPECT_EQ(p.rho, -0.3);
    EXPECT_EQ(p.v0, 0.03);
    // The member must give the same bits as the static function on the moved parameters, so no
    // value from before set_params can have been kept.
    EXPECT_EQ(engine->c4(1.0), CosHestonEngine::c4(moved, 1.0));
    EXPECT_EQ(engine->chf(1.3, 0.7), moved.chf(Complex(1.3, 0.0), 0.7));
}

TEST(CosHestonEngine, ReferencePrices) {
    expect_heston_reference_calls(
        [](const HestonTestMarket& m) { return CosHestonEngine::make(m.heston_model(), 200, 16.0); }, 0.0, 1e-9);
}

TEST(CosHestonEngine, RefusesABadWidthThenAZeroSize) {
    const HestonTestMarket m;
    const auto model = m.heston_model();
    for (const Real l : {0.0, -1.0, kCosInf, -kCosInf, kCosNaN}) {
        SCOPED_TRACE(::testing::Message() << "L = " << l);
        EXPECT_CORE_ERROR((void)CosHestonEngine::make(model, 200, l),
                          "COS truncation width must be positive and finite");
        // Width and size are both bad here; the width message shows which check runs first.
        EXPECT_CORE_ERROR((void)CosHestonEngine::make(model, 0, l), "COS truncation width must be positive and finite");
    }
    EXPECT_CORE_ERROR((void)CosHestonEngine::make(model, 0, 16.0), "COS requires a nonzero expansion size");
    // The smallest size and a tiny width are accepted, as construction asks just for a nonzero
    // size and a positive finite width.
    const auto engine = CosHestonEngine::make(model, 1, 1e-300);
    EXPECT_EQ(engine->n(), 1u);
    EXPECT_EQ(engine->l(), 1e-300);
}

TEST(CosHestonEngine, OutsideTheTruncationIntervalGivesTheDiscountedIntrinsicValue) {
    // With L = 2 the interval half-width is 2 sqrt(c2(2)) = 0.57 around c1 = -0.04.
    const Real r = 0.05, q = 0.02;
    const HestonTestMarket m(r, q);
    const auto engine = CosHestonEngine::make(m.heston_model(), 200, 2.0);
    const Real d = std::exp(-2.0 * r);
    // Kept as a division by d, although it equals 100 exp(0.06) = 106.18, because the comparisons
    // below are exact and another form could differ in the last bit.
    const Real forward = 100.0 * std::exp(-2.0 * q) / d;
    const Real w = 2.0 * std::sqrt(engine->c2(2.0));
    const Real c1 = engine->c1(2.0);
    struct Case {
        const char* name;
        Real strike;
    };
    // The first two strikes put x = ln(F/K) about 0.001 beyond the upper and the lower end of the
    // interval: K = F exp(-(c1 + w)) * 0.999 gives x = c1 + w + 0.001. For K = 1e6, x is about
    // -9.15.
    const Case cases[] = {
        {"deep in the money call", forward * std::exp(-(c1 + w)) * 0.999},
        {"deep out of the money call", forward * std::exp(-(c1 - w)) * 1.001},
        {"far out", 1e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Real x = std::log(forward / c.strike);
        // Confirms that the strike really lies outside, so that the equalities below test the
        // intrinsic-value branch and not the series.
        ASSERT_GE(std::abs(x - c1), w);
        EXPECT_EQ(european_npv(*engine, OptionType::Call, c.strike, kTwoYearExpiry), d * std::max(forward - c.strike, 0.0));
        EXPECT_EQ(european_npv(*engine, OptionType::Put, c.strike, kTwoYearExpiry), d * std::max(c.strike - forward, 0.0));
    }
}

TEST(CosHestonEngine, PutAndCallDifferByTheDiscountedForward) {
    expect_heston_put_call_parity(
        [](const HestonTestMarket& m) { return CosHestonEngine::make(m.heston_model(), 160, 12.0); });
}

TEST(CosHestonEngine, ASingleTermKeepsOnlyTheHalvedConstant) {
    const HestonTestMarket m;
    const auto engine = CosHestonEngine::make(m.heston_model(), 1, 16.0);
    const Real c1 = engine->c1(1.0);
    const Real w = 16.0 * std::sqrt(engine->c2(1.0));
    const Real a = c1 - w;
    // Half the first cosine coefficient of the put payoff: the integral of 1 - e^y from a to 0 is
    // e^a - 1 - a, divided by the interval length 2w. Here w = 3.311 and a = -3.331, so the put is
    // about 35.74. With rates at zero no discounting enters.
    const Real expected_put = 100.0 * (std::exp(a) - 1.0 - a) / (2.0 * w);
    EXPECT_NEAR(european_npv(*engine, OptionType::Put), expected_put, 1e-13 * expected_put);
}

TEST(CosHestonEngine, AgreesWithTheAnalyticPriceAcrossStrikesAndMaturities) {
    // The cosine series of the smooth Heston density converges exponentially;
    // at N = 400 what is left is the mass outside L = 16 standard deviations
    // and the analytic engine's own rule error.
    const HestonTestMarket m(0.03, 0.01);
    const auto model = m.heston_model({2.0, 0.05, 0.5, -0.5, 0.03});
    const auto engine = CosHestonEngine::make(model, 400, 16.0);
    // Both engines share one model, so a difference can come only from the numerical methods.
    const auto reference = AnalyticHestonEngine::make(model, 192);
    for (const int days : {91, 365, 1825}) {
        const Date expiry = kToday + days;
        for (const Real strike : {70.0, 100.0, 130.0}) {
            SCOPED_TRACE(::testing::Message() << "days " << days << " K " << strike);
            const Real expected = run(*reference, vanilla(OptionType::Call, strike), european(expiry)).npv.value();
            EXPECT_NEAR(european_npv(*engine, OptionType::Call, strike, expiry), expected, 1e-8);
        }
    }
}

TEST(CosHestonEngine, RefusesBadMarketsAndAnUnusableInterval) {
    const HestonTestMarket m;
    const auto engine = CosHestonEngine::make(m.heston_model(), 200, 16.0);
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), nullptr), "no exercise given");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 0.0), european()),
                      "positive finite strike required");
    // Neither refusal may leave a value behind.
    EXPECT_FALSE(results_of(*engine).npv.has_value());

    // A half-width that overflows: L sqrt(c2) with c2 above 1.
    const auto huge = CosHestonEngine::make(m.heston_model({1.0, 0.5, 0.3, -0.7, 0.5}), 200, 1.7e308);
    // Guards the premise: with c2 at or below 1 the product could not overflow.
    ASSERT_GT(huge->c2(5.0), 1.0);
    EXPECT_CORE_ERROR((void)run(*huge, vanilla(OptionType::Call, 100.0), european(kToday + 1825)),
                      "invalid COS truncation interval");
    EXPECT_FALSE(results_of(*huge).npv.has_value());
}

TEST(CosHestonEngine, RepricesWhenTheModelChanges) {
    const HestonTestMarket m;
    const auto model = m.heston_model();
    const auto engine = CosHestonEngine::make(model, 200, 16.0);
    EXPECT_NEAR(european_npv(*engine), 7.540266638818706, 1e-9);
    model->borrow_mut()->set_params(Array{0.05, 2.0, 0.5, -0.3, 0.03});
    // The old value must be gone as soon as the model changes, without a new pricing call.
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    const HestonTestMarket fresh;
    // Built on a market of its own, so nothing is shared with the engine under test, and the two
    // prices must agree exactly.
    const auto reference = CosHestonEngine::make(fresh.heston_model({2.0, 0.05, 0.5, -0.3, 0.03}), 200, 16.0);
    EXPECT_EQ(european_npv(*engine), european_npv(*reference));
}

}  // namespace
}  // namespace orvane::vanilla_testing
