#include "core/pricingengines/vanilla/bates_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/models/parameter.hpp"
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "tests/cpp/pricingengines/vanilla/heston_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::vanilla_testing {
namespace {

Real npv(PricingEngine& engine, OptionType type = OptionType::Call, Real strike = 100.0) {
    return run(engine, vanilla(type, strike), european()).npv.value();
}

TEST(BatesEngine, WithoutJumpsReproducesTheAnalyticHestonPrice) {
    const HestonTestMarket m(0.05, 0.02);
    for (const Real strike : {80.0, 100.0, 120.0}) {
        SCOPED_TRACE(::testing::Message() << "K " << strike);
        const auto bates = BatesEngine::make(m.bates_model({}, 0.0, -0.1, 0.1), 144);
        const auto heston = AnalyticHestonEngine::make(m.heston_model(), 144);
        const Real expected = npv(*heston, OptionType::Call, strike);
        EXPECT_NEAR(npv(*bates, OptionType::Call, strike), expected, 1e-12 * expected);
    }
}

TEST(BatesEngine, ReferencePriceWithJumps) {
    const HestonTestMarket m(0.05, 0.02);
    const auto engine = BatesEngine::make(m.bates_model({}, 0.5, -0.1, 0.1), 144);
    EXPECT_NEAR(npv(*engine), 9.88607848332349, 1e-12 * 9.88607848332349);
    EXPECT_TRUE(results_of(*engine).additional_results.empty());
    EXPECT_FALSE(results_of(*engine).delta.has_value());
}

TEST(BatesEngine, PutAndCallDifferByTheDiscountedForward) {
    const HestonTestMarket m(0.05, 0.02);
    const auto engine = BatesEngine::make(m.bates_model({}, 0.5, -0.1, 0.1), 144);
    const Real d = std::exp(-0.05);
    const Real forward = 100.0 * std::exp(0.03);
    for (const Real strike : {70.0, 100.0, 130.0}) {
        SCOPED_TRACE(::testing::Message() << "K " << strike);
        const Real call = npv(*engine, OptionType::Call, strike);
        const Real put = npv(*engine, OptionType::Put, strike);
        EXPECT_NEAR(call - put, d * (forward - strike), 1e-12 * forward);
        EXPECT_GT(put, 0.0);
    }
}

TEST(BatesEngine, IntegrationOrderLimits) {
    const HestonTestMarket m;
    const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
    for (const std::size_t order : {0u, 193u}) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        EXPECT_CORE_ERROR((void)BatesEngine::make(model, order), "Bates integration order must be in 1..=192");
    }
    for (const std::size_t order : {1u, 192u}) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        const auto engine = BatesEngine::make(model, order);
        EXPECT_EQ(engine->integration_order(), order);
        EXPECT_TRUE(std::isfinite(npv(*engine)));
    }
}

TEST(BatesEngine, ChecksTheParametersBeforeAnyMarketData) {
    struct Case {
        const char* name;
        std::vector<Real> params;  // theta, kappa, sigma, rho, v0, nu, delta, lambda; 7 drops lambda
        const char* message;
    };
    const Case cases[] = {
        {"seven parameters", {0.04, 1.5, 0.3, -0.7, 0.04, -0.1, 0.1}, "Bates model requires eight parameters"},
        {"negative lambda", {0.04, 1.5, 0.3, -0.7, 0.04, -0.1, 0.1, -0.5}, "Bates delta and lambda must be non-negative"},
        {"rho = 1.5", {0.04, 1.5, 0.3, 1.5, 0.04, -0.1, 0.1, 0.5}, "Bates rho must lie in [-1, 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HestonTestMarket m;
        const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
        const auto engine = BatesEngine::make(model, 144);
        // Reading either curve would now fail with the empty-handle error.
        m.risk_free.link_to(nullptr);
        m.dividend.link_to(nullptr);
        {
            auto held = model->borrow_mut();
            if (c.params.size() == 7) held->store().set_argument(7, Parameter());
            held->store().write_params(Array(c.params));
        }
        EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), european()), c.message);
        EXPECT_FALSE(results_of(*engine).npv.has_value());
    }
}

TEST(BatesEngine, HestonPartFollowsTheModelParametersNotTheProcess) {
    const HestonTestMarket m(0.05, 0.02);
    const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
    const auto engine = BatesEngine::make(model, 144);
    // Written without regenerating the process: the process still holds the old values.
    const Array moved{0.06, 2.0, 0.5, -0.4, 0.05, -0.1, 0.1, 0.5};
    model->borrow_mut()->store().write_params(moved);
    const auto reference = BatesEngine::make(m.bates_model({2.0, 0.06, 0.5, -0.4, 0.05}, 0.5, -0.1, 0.1), 144);
    EXPECT_EQ(npv(*engine), npv(*reference));
}

TEST(BatesEngine, RepricesAfterSetParams) {
    const HestonTestMarket m(0.05, 0.02);
    const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
    const auto engine = BatesEngine::make(model, 144);
    (void)npv(*engine);
    model->borrow_mut()->set_params(Array{0.04, 1.5, 0.3, -0.7, 0.04, -0.1, 0.1, 0.0});
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    const auto heston = AnalyticHestonEngine::make(m.heston_model(), 144);
    EXPECT_NEAR(npv(*engine), npv(*heston), 1e-11);
}

TEST(BatesEngine, PricesAgainAfterARefusedParameterVector) {
    const HestonTestMarket m(0.05, 0.02);
    const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
    const auto engine = BatesEngine::make(model, 144);
    const Real before = npv(*engine);
    model->borrow_mut()->store().set_argument(7, Parameter());
    EXPECT_CORE_ERROR((void)npv(*engine), "Bates model requires eight parameters");
    model->borrow_mut()->store().set_argument(7, ConstantParameter::make(0.5, std::make_shared<NoConstraint>()));
    EXPECT_EQ(npv(*engine), before);
}

TEST(BatesEngine, MarketErrorsComeAfterTheParameters) {
    const HestonTestMarket m;
    const auto engine = BatesEngine::make(m.bates_model({}, 0.5, -0.1, 0.1), 144);
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), european(kToday)),
                      "positive finite maturity required");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), nullptr), "no exercise given");
}

}  // namespace
}  // namespace orvane::vanilla_testing
