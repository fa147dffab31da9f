/*
 * Prices vanilla options with the analytic Heston engine and compares them with stored values,
 * with an integration done by hand through ApHelper, with put-call parity and with the Black
 * limit. A test builds a HestonTestMarket, takes a model from it, makes an engine on that model
 * and calls npv, which runs the engine. The results stay in the engine, so results_of can be read
 * afterwards to see what a run, a refusal or a market change left there. The remaining tests cover
 * the choice of control variate and the limits on the integration order.
 */
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <memory>
#include <vector>

#include "core/math/array.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "tests/cpp/pricingengines/vanilla/heston_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::vanilla_testing {
namespace {

using CV = ApHelper::ControlVariate;

// Runs the engine afresh on each call and returns the price it stored. value() throws when a run
// leaves no price, so a missing result fails the test instead of being read as a number.
Real npv(AnalyticHestonEngine& engine, OptionType type = OptionType::Call, Real strike = 100.0,
         Date expiry = kExpiry) {
    return run(engine, vanilla(type, strike), european(expiry)).npv.value();
}

TEST(AnalyticHestonEngine, ReferencePrices) {
    struct Case {
        const char* name;
        Real r;
        HestonParams params;
        std::size_t order;
        Real expected;
        Real tolerance;  // relative
    };
    const Case cases[] = {
        {"r = q = 0", 0.0, {}, 128, 7.540266638818706, 1e-12},
        {"r = 5%", 0.05, {}, 128, 10.36186902096611, 1e-12},
        {"asymptotic control variate", 0.0, {1.0, 0.04, 1.5, 0.0, 0.04}, 192, 5.111768873124876, 2e-10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HestonTestMarket m(c.r);
        const auto engine = AnalyticHestonEngine::make(m.heston_model(c.params), c.order);
        // The tolerance is relative: 1e-12 on 7.54 allows an error of about 7.5e-12, while the
        // asymptotic row allows about 1e-9 on 5.11.
        EXPECT_NEAR(npv(*engine), c.expected, c.tolerance * c.expected);
        const auto& results = results_of(*engine);
        EXPECT_FALSE(results.delta.has_value());
        EXPECT_FALSE(results.error_estimate.has_value());
        EXPECT_TRUE(results.additional_results.empty());
    }
}

TEST(AnalyticHestonEngine, OptimalControlVariateRule) {
    struct Case {
        const char* name;
        Real t, v0, kappa, theta, sigma, rho;
        CV expected;
    };
    // The first three rows differ in t alone, which brackets the maturity switch: 0.15 still gives
    // the angled contour and 0.16 already the asymptotic variate. The last row is the first with
    // sigma lowered from 1.5 to 0.6, enough to lose the asymptotic variate at one year.
    const Case cases[] = {
        {"long maturity, small variance over sigma", 1.0, 0.04, 1.0, 0.04, 1.5, 0.0, CV::AsymptoticChF},
        {"t = 0.15 never asymptotic", 0.15, 0.04, 1.0, 0.04, 1.5, 0.0, CV::AngledContour},
        {"t just above 0.15", 0.16, 0.04, 1.0, 0.04, 1.5, 0.0, CV::AsymptoticChF},
        {"variance over sigma too large", 1.0, 0.04, 1.5, 0.04, 0.3, -0.7, CV::AngledContour},
        {"drift term too large", 1.0, 0.04, 1.0, 0.04, 0.6, 0.0, CV::AngledContour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnalyticHestonEngine::optimal_control_variate(c.t, c.v0, c.kappa, c.theta, c.sigma, c.rho),
                  c.expected);
    }
}

TEST(AnalyticHestonEngine, ShortMaturityPricesWithTheAngledContour) {
    // The parameters that take the asymptotic variate at one year price on the
    // angled contour at 0.15 years: the same as forcing it through ApHelper.
    const HestonParams p{1.0, 0.04, 1.5, 0.0, 0.04};
    const HestonTestMarket m;
    const auto engine = AnalyticHestonEngine::make(m.heston_model(p), 128);
    // One day more would give 55/365 = 0.1507, past the 0.15 that the rule test pins to the angled
    // contour, and the comparison below would no longer be of like with like.
    const Date expiry = kToday + 54;  // 54/365 = 0.148
    const Real t = 54.0 / 365.0;
    ASSERT_EQ(AnalyticHestonEngine::optimal_control_variate(t, p.v0, p.kappa, p.theta, p.sigma, p.rho),
              CV::AngledContour);
    const ApHelper helper(CV::AngledContour, p.chf(), t, 100.0, 105.0, -0.5);
    const GaussianQuadrature rule = GaussianQuadrature::laguerre(128, 0.0);
    // The undiscounted call is the variate's closed value plus forward / pi times the integral of
    // what remains. Rates and dividends are zero here, so the forward is the spot of 100 and no
    // discount factor appears.
    const Real expected = helper.control_variate_value() +
                          100.0 / std::numbers::pi * rule.integrate([&](Real u) { return helper.evaluate(u); });
    // Agreement to a few ulps needs the same order (128), the same alpha (-0.5) and the same
    // variate on both sides. Change one of them in the engine and this line must follow.
    EXPECT_DOUBLE_EQ(npv(*engine, OptionType::Call, 105.0, expiry), expected);
}

TEST(AnalyticHestonEngine, PutAndCallDifferByTheDiscountedForward) {
    for (const Real r : {0.0, 0.05}) {
        for (const Real strike : {60.0, 100.0, 140.0}) {
            SCOPED_TRACE(::testing::Message() << "r " << r << " K " << strike);
            const HestonTestMarket m(r, 0.02);
            const auto engine = AnalyticHestonEngine::make(m.heston_model(), 128);
            const Real call = npv(*engine, OptionType::Call, strike);
            const Real put = npv(*engine, OptionType::Put, strike);
            const Real d = std::exp(-r);
            const Real forward = 100.0 * std::exp(-0.02) / d;
            // For r = 5% and K = 60, d is 0.9512 and the forward 103.05, so call - put must be
            // 0.9512 x 43.05 = 40.95. The bound scales with the forward because call and put can
            // each be far larger or smaller than their difference.
            EXPECT_NEAR(call - put, d * (forward - strike), 1e-12 * forward);
            // Parity would also hold if call and put were both shifted by the same wrong amount,
            // so the put's sign is checked on its own.
            EXPECT_GT(put, 0.0);
        }
    }
}

TEST(AnalyticHestonEngine, TendsToBlackAsSigmaVanishes) {
    const HestonParams p{1.5, 0.04, 1e-7, -0.7, 0.06};
    const HestonTestMarket m(0.03);
    const auto engine = AnalyticHestonEngine::make(m.heston_model(p), 128);
    // The mean of the deterministic variance over one year, as sigma is nearly zero: 0.04 + (1 -
    // exp(-1.5)) x 0.02 / 1.5 = 0.0504, a volatility of about 22.4%. Starting v0 away from theta
    // makes the averaging matter; with the two equal, kappa would drop out.
    const Real v_avg = p.theta + (1.0 - std::exp(-p.kappa)) * (p.v0 - p.theta) / p.kappa;
    for (const Real strike : {80.0, 100.0, 125.0}) {
        SCOPED_TRACE(::testing::Message() << "K " << strike);
        const Real black =
            BlackCalculator(OptionType::Call, strike, 100.0 * std::exp(0.03), std::sqrt(v_avg), std::exp(-0.03))
                .value();
        EXPECT_NEAR(npv(*engine, OptionType::Call, strike), black, 1e-6);
    }
}

TEST(AnalyticHestonEngine, IntegrationOrderLimits) {
    const HestonTestMarket m;
    const auto model = m.heston_model();
    EXPECT_CORE_ERROR((void)AnalyticHestonEngine::make(model, 193), "maximum integration order (192) exceeded: got 193");
    EXPECT_CORE_ERROR((void)AnalyticHestonEngine::make(model, 0), "at least one integration point required");
    // Both ends of the accepted range must work, next to the refused 0 and 193. A single
    // integration point cannot be expected to price well, so order 1 is asked for a finite value
    // and nothing more.
    for (const std::size_t order : {1u, 192u}) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        const auto engine = AnalyticHestonEngine::make(model, order);
        EXPECT_EQ(engine->integration_order(), order);
        EXPECT_EQ(engine->alpha(), -0.5);
        EXPECT_TRUE(std::isfinite(npv(*engine)));
    }
}

TEST(AnalyticHestonEngine, RefusesBadInputsAndWritesNothing) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const auto american = std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, kExpiry));
    struct Case {
        const char* name;
        Real spot;
        std::shared_ptr<const StrikedTypePayoff> payoff;
        std::shared_ptr<const Exercise> exercise;
        const char* message;
    };
    // Each row spoils one input of an otherwise valid request. The NaN spot must get the same
    // refusal as zero, which a check written as spot <= 0 would miss, since comparisons with NaN
    // are false. A zero strike has a different message from a zero spot: it is reported through
    // the price that is not finite.
    const Case cases[] = {
        {"no exercise", 100.0, vanilla(OptionType::Call, 100.0), nullptr, "no exercise given"},
        {"american", 100.0, vanilla(OptionType::Call, 100.0), american, "not an European option"},
        {"no payoff", 100.0, nullptr, european(), "no payoff given"},
        {"cash or nothing", 100.0, std::make_shared<const CashOrNothingPayoff>(OptionType::Call, 100.0, 1.0),
         european(), "non plain vanilla payoff given"},
        {"zero spot", 0.0, vanilla(OptionType::Call, 100.0), european(), "negative or null underlying given"},
        {"NaN spot", nan, vanilla(OptionType::Call, 100.0), european(), "negative or null underlying given"},
        {"zero strike", 100.0, vanilla(OptionType::Call, 0.0), european(), "nonfinite analytic Heston price"},
        {"zero strike put", 100.0, vanilla(OptionType::Put, 0.0), european(), "nonfinite analytic Heston price"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HestonTestMarket m(0.0, 0.0, c.spot);
        const auto engine = AnalyticHestonEngine::make(m.heston_model(), 128);
        EXPECT_CORE_ERROR((void)run(*engine, c.payoff, c.exercise), c.message);
        // A refused run must not leave a partial or nonfinite number behind for a later reader.
        EXPECT_FALSE(results_of(*engine).npv.has_value());
    }
}

TEST(AnalyticHestonEngine, RepricesOnParameterAndMarketChanges) {
    const HestonTestMarket m;
    const auto model = m.heston_model();
    const auto engine = AnalyticHestonEngine::make(model, 128);
    EXPECT_NEAR(npv(*engine), 7.540266638818706, 1e-10);

    // new parameters reset the engine's results and are read at the next calculation
    const Array moved{0.05, 2.0, 0.5, -0.3, 0.03};  // theta, kappa, sigma, rho, v0
    model->borrow_mut()->set_params(moved);
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    const HestonTestMarket fresh;
    // HestonParams starts with kappa and then theta, the reverse of the array given to set_params,
    // so 2.0 and 0.05 change places. Both engines then hold the same parameters and must agree to
    // the last bit.
    const auto reference = AnalyticHestonEngine::make(fresh.heston_model({2.0, 0.05, 0.5, -0.3, 0.03}), 128);
    EXPECT_EQ(npv(*engine), npv(*reference));

    // so is the spot
    (void)npv(*engine);
    // The pricing just before fills the results again; without a stored price, the empty npv
    // checked next would say nothing about the spot change.
    m.spot->set_value(110.0);
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    fresh.spot->set_value(110.0);
    EXPECT_EQ(npv(*engine), npv(*reference));
}

}  // namespace
}  // namespace orvane::vanilla_testing
