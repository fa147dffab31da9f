/*
 * Checks the Bates engine, Heston dynamics with jumps added, against prices known by other routes:
 * the analytic Heston engine when the jump intensity is zero, Merton's jump diffusion when the
 * variance is constant, a stored value and put-call parity. The remaining tests fix the order of
 * refusals and the link from model to engine, where changed parameters must alter the next price.
 * Note the two argument orders in use: bates_model takes the Heston set (kappa, theta, sigma, rho,
 * v0) and then lambda, nu, delta, while the flat parameter vector runs theta, kappa, sigma, rho,
 * v0, nu, delta, lambda.
 */
#include "core/pricingengines/vanilla/bates_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/models/parameter.hpp"
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "core/pricingengines/vanilla/jump_diffusion_engine.hpp"
#include "core/processes/merton76_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "support/format.hpp"
#include "tests/cpp/pricingengines/vanilla/heston_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::vanilla_testing {
namespace {

// Prices at the default one-year expiry. Taking value() makes a run that left no result fail the
// test instead of passing on an unset number.
Real npv(PricingEngine& engine, OptionType type = OptionType::Call, Real strike = 100.0) {
    return run(engine, vanilla(type, strike), european()).npv.value();
}

TEST(BatesEngine, WithoutJumpsReproducesTheAnalyticHestonPrice) {
    const HestonTestMarket m(0.05, 0.02);
    for (const Real strike : {80.0, 100.0, 120.0}) {
        SCOPED_TRACE(::testing::Message() << "K " << strike);
        // Lambda is zero while nu and delta are not, so the jump sizes must drop out through the
        // intensity alone. Both engines use order 144, which gives them the same quadrature error
        // and allows a tolerance near rounding.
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
    // A run publishes the value and leaves delta and the additional results unset.
    EXPECT_TRUE(results_of(*engine).additional_results.empty());
    EXPECT_FALSE(results_of(*engine).delta.has_value());
}

TEST(BatesEngine, PutAndCallDifferByTheDiscountedForward) {
    const HestonTestMarket m(0.05, 0.02);
    const auto engine = BatesEngine::make(m.bates_model({}, 0.5, -0.1, 0.1), 144);
    // Discount factor and forward are rebuilt from the one-year rates, independently of the
    // engine. At K = 70 the forward is 103.05 and call minus put must be 0.9512 * 33.05 = 31.43.
    const Real d = std::exp(-0.05);
    const Real forward = 100.0 * std::exp(0.03);
    for (const Real strike : {70.0, 100.0, 130.0}) {
        SCOPED_TRACE(::testing::Message() << "K " << strike);
        const Real call = npv(*engine, OptionType::Call, strike);
        const Real put = npv(*engine, OptionType::Put, strike);
        // The tolerance scales with the forward and not with the difference, which shrinks to
        // about 2.90 at K = 100 while the rounding in the two prices does not shrink with it.
        EXPECT_NEAR(call - put, d * (forward - strike), 1e-12 * forward);
        EXPECT_GT(put, 0.0);
    }
}

TEST(BatesEngine, IntegrationOrderLimits) {
    const HestonTestMarket m;
    const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
    // The first values outside the range on either side; the loop after this one takes the end
    // points themselves.
    for (const std::size_t order : {0u, 193u}) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        EXPECT_CORE_ERROR((void)BatesEngine::make(model, order), "Bates integration order must be in 1..=192");
    }
    for (const std::size_t order : {1u, 192u}) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        const auto engine = BatesEngine::make(model, order);
        EXPECT_EQ(engine->integration_order(), order);
        // One integration point cannot be expected to give an accurate price, so finiteness is all
        // that is asked at the limits.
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
    // Market and model are rebuilt for each case because the body unlinks the curves and
    // overwrites the parameters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HestonTestMarket m;
        const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
        const auto engine = BatesEngine::make(model, 144);
        // Reading either curve would now fail with the empty-handle error.
        m.risk_free.link_to(nullptr);
        m.dividend.link_to(nullptr);
        {
            // The block ends the mutable borrow before the engine runs and has to read the same
            // model.
            auto held = model->borrow_mut();
            // Replacing argument 7 with an empty Parameter brings the store down to seven values.
            // It has to come before write_params, whose array then has seven entries too.
            if (c.params.size() == 7) held->store().set_argument(7, Parameter());
            held->store().write_params(Array(c.params));
        }
        // With both curves unlinked, seeing the parameter message proves that the parameters are
        // tested before a curve is read.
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
    // Same numbers as the vector above with kappa and theta exchanged, since HestonParams starts
    // with kappa. This second model is built with them from the start, so its process and
    // parameters agree.
    const auto reference = BatesEngine::make(m.bates_model({2.0, 0.06, 0.5, -0.4, 0.05}, 0.5, -0.1, 0.1), 144);
    // Exact equality is possible because both engines do the same arithmetic on the same inputs; a
    // single parameter taken from the old process would break it.
    EXPECT_EQ(npv(*engine), npv(*reference));
}

TEST(BatesEngine, RepricesAfterSetParams) {
    const HestonTestMarket m(0.05, 0.02);
    const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
    const auto engine = BatesEngine::make(model, 144);
    (void)npv(*engine);
    // The first seven values are those the model already had; only lambda moves, from 0.5 to 0, so
    // the new price must be the plain Heston one.
    model->borrow_mut()->set_params(Array{0.04, 1.5, 0.3, -0.7, 0.04, -0.1, 0.1, 0.0});
    // The stored result must vanish on the parameter change itself, before anything asks the
    // engine for a new price.
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    const auto heston = AnalyticHestonEngine::make(m.heston_model(), 144);
    EXPECT_NEAR(npv(*engine), npv(*heston), 1e-11);
}

TEST(BatesEngine, PricesAgainAfterARefusedParameterVector) {
    const HestonTestMarket m(0.05, 0.02);
    const auto model = m.bates_model({}, 0.5, -0.1, 0.1);
    const auto engine = BatesEngine::make(model, 144);
    const Real before = npv(*engine);
    // Empties the lambda slot, leaving seven values, so the next pricing is refused.
    model->borrow_mut()->store().set_argument(7, Parameter());
    EXPECT_CORE_ERROR((void)npv(*engine), "Bates model requires eight parameters");
    // Puts the former lambda of 0.5 back. The price must then match the first one to the last bit,
    // which shows that the refusal left nothing behind in the engine.
    model->borrow_mut()->store().set_argument(7, ConstantParameter::make(0.5, std::make_shared<NoConstraint>()));
    EXPECT_EQ(npv(*engine), before);
}

TEST(BatesEngine, MarketErrorsComeAfterTheParameters) {
    const HestonTestMarket m;
    const auto engine = BatesEngine::make(m.bates_model({}, 0.5, -0.1, 0.1), 144);
    // The eight parameters are valid here, so the refusal has to come from the strike, and in the
    // next check from the absent exercise.
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 0.0), european()),
                      "positive finite strike required");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), nullptr), "no exercise given");
}

// The engine's value, or the message of its refusal.
std::string outcome(PricingEngine& engine, OptionType type, Real strike, Date expiry) {
    // Only CoreError becomes text; another kind of exception escapes and fails the test. Returning
    // prices and refusals in one form lets the caller compare two engines without knowing
    // beforehand which of them will refuse.
    try {
        return fmt("{}", european_npv(engine, type, strike, expiry));
    } catch (const CoreError& e) {
        return e.message();
    }
}

// Without jumps the Bates engine is the analytic Heston engine of the same
// order, also where the characteristic function decays slowly (expiries of a
// day, low variance), which the two-probability formula could not integrate:
// it gave 51.0059 for the 1-day call struck at 50 (50.00548) and 1.00045 for
// its put (0), -0.0239 for the 6-month call struck at 200 (0.00090).
TEST(BatesEngine, WithoutJumpsIsTheAnalyticHestonEngineAtEveryExpiry) {
    struct Set {
        const char* name;
        Real r, q;
        HestonParams p;
    };
    const Set sets[] = {
        {"slow reversion, low variance", 0.04, 0.0, {0.01, 0.04, 0.1, -0.9, 0.0025}},
        {"large vol of variance, low variance", 0.04, 0.0, {0.5, 0.04, 1.0, -0.3, 0.0025}},
        {"reference", 0.02, 0.01, {}},
        {"strong skew", 0.0, 0.0, {1.0, 0.04, 0.9, -0.9, 0.04}},
    };
    // The two refusals differ in this prefix alone. Cutting it off and putting the Bates prefix in
    // its place lets the figures in the rest of the message be compared as well.
    const std::string heston_refusal = "analytic Heston value ";
    const std::string bates_refusal = "Bates value ";
    for (const Set& set : sets) {
        const HestonTestMarket m(set.r, set.q);
        const auto bates = BatesEngine::make(m.bates_model(set.p, 0.0, -0.1, 0.1), 144);
        const auto heston = AnalyticHestonEngine::make(m.heston_model(set.p), 144);
        // Six expiries, five strikes and two option types over four parameter sets give 240
        // comparisons, from one day to five years.
        for (const int days : {1, 7, 30, 182, 365, 1825}) {
            for (const Real strike : {50.0, 80.0, 100.0, 120.0, 200.0}) {
                for (const OptionType type : {OptionType::Call, OptionType::Put}) {
                    SCOPED_TRACE(::testing::Message() << set.name << ", " << days << " days, K " << strike << ", "
                                                      << (type == OptionType::Call ? "call" : "put"));
                    const std::string h = outcome(*heston, type, strike, kToday + days);
                    const std::string b = outcome(*bates, type, strike, kToday + days);
                    // a value the rule cannot give is refused by both, with the same figures
                    if (h.starts_with(heston_refusal))
                        EXPECT_EQ(b, bates_refusal + h.substr(heston_refusal.size()));
                    else
                        EXPECT_EQ(b, h);
                }
            }
        }
    }

    const HestonTestMarket m(0.04, 0.0);
    // Here nu and delta are zero too, so no jump term is left, and the price is held against an
    // outside number instead of another engine that shares the same integration rule.
    const auto slow = BatesEngine::make(m.bates_model({0.01, 0.04, 0.1, -0.9, 0.0025}, 0.0, 0.0, 0.0), 144);
    // an independent quadrature of the characteristic function: 50.005479151822
    EXPECT_NEAR(european_npv(*slow, OptionType::Call, 50.0, kToday + 1), 50.005479151822, 1e-10);
    // -7e-15 from the rule, within rounding of the bound
    EXPECT_EQ(european_npv(*slow, OptionType::Put, 50.0, kToday + 1), 0.0);
    // The second parameter set of the table, at the 6-month strike of 200. The allowed 2e-8 is
    // about 2e-5 of this small price.
    const auto wild = BatesEngine::make(m.bates_model({0.5, 0.04, 1.0, -0.3, 0.0025}, 0.0, 0.0, 0.0), 144);
    EXPECT_NEAR(european_npv(*wild, OptionType::Call, 200.0, kToday + 182), 0.000899675545, 2e-8);
}

// With sigma near 0 and v0 = theta the variance stays at theta: the Bates
// price is Merton's jump diffusion at volatility sqrt(theta), whose Poisson
// mixture of Black prices is exact. (At a day the jumps' part of the integrand
// decays as slowly as the diffusion's, which the rule cannot follow.)
TEST(BatesEngine, WithConstantVarianceIsMertonsJumpDiffusion) {
    const Real lambda = 1.0, nu = -0.1, delta = 0.15;
    const HestonTestMarket m(0.05, 0.02);
    // A sigma of 1e-7 stands in for zero. With v0 = theta = 0.04 the volatility is sqrt(0.04) =
    // 0.2, the figure given to the Black-Scholes market on the next line.
    const auto bates = BatesEngine::make(m.bates_model({1.0, 0.04, 1e-7, -0.5, 0.04}, lambda, nu, delta), 144);
    const BlackScholesMarket black(100.0, 0.05, 0.02, 0.2);
    // The quotes go in as lambda, nu, delta, the same order and values as the jump arguments of
    // the Bates model above.
    const auto merton = Merton76Process::from_black_scholes(
        black.process, Handle<Quote>(SimpleQuote::make(lambda)), Handle<Quote>(SimpleQuote::make(nu)),
        Handle<Quote>(SimpleQuote::make(delta)));
    JumpDiffusionEngine exact(merton, 1000, 1e-15);
    // Expiries start at a week, since the one-day case is outside what the integration rule can
    // follow.
    for (const int days : {7, 30, 365, 1825}) {
        for (const Real strike : {50.0, 80.0, 100.0, 125.0, 200.0}) {
            for (const OptionType type : {OptionType::Call, OptionType::Put}) {
                SCOPED_TRACE(::testing::Message() << days << " days, K " << strike << ", "
                                                  << (type == OptionType::Call ? "call" : "put"));
                const Real expected = *run(exact, vanilla(type, strike), european(kToday + days)).npv;
                EXPECT_NEAR(european_npv(*bates, type, strike, kToday + days), expected, 1e-6);  // up to 4.4e-7 at five years
            }
        }
    }
}

}  // namespace
}  // namespace orvane::vanilla_testing
