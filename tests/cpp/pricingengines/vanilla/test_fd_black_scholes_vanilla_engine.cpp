#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"
#include "core/pricingengines/vanilla/fd_black_scholes_vanilla_engine.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace fd_black_scholes_vanilla_engine_test {

using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::results_of;
using vanilla_testing::run;
using vanilla_testing::vanilla;

constexpr FdmSchemeDesc kDouglas{FdmSchemeType::Douglas, 0.5, 0.0};
constexpr FdmSchemeDesc kImplicitEuler{FdmSchemeType::ImplicitEuler, 0.0, 0.0};
constexpr Real kEuropeanCall = 10.450583572185567;
constexpr Real kEuropeanPut = 5.573526022256968;
constexpr Real kAmericanPut = 6.0904;  // binomial limit 6.09037

std::shared_ptr<FdBlackScholesVanillaEngine> engine(const BlackScholesMarket& market, std::size_t t_grid,
                                                    std::size_t x_grid, std::size_t damping = 0,
                                                    FdmSchemeDesc scheme = kDouglas) {
    return FdBlackScholesVanillaEngine::make(market.process, t_grid, x_grid, damping, scheme);
}

std::shared_ptr<const Exercise> american(Date date = kExpiry) {
    return std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, date));
}

TEST(FdBlackScholesVanillaEngine, EuropeanValuesApproachTheClosedFormsAsTheGridGrows) {
    const BlackScholesMarket market;
    struct Case {
        OptionType type;
        Real exact;
    };
    for (const Case& c : {Case{OptionType::Call, kEuropeanCall}, Case{OptionType::Put, kEuropeanPut}}) {
        SCOPED_TRACE(c.type == OptionType::Call ? "call" : "put");
        Real previous_error = 1e9;
        for (const std::size_t n : {25U, 100U, 400U}) {
            SCOPED_TRACE(n);
            auto e = engine(market, n, n);
            const Real value = *run(*e, vanilla(c.type, 100.0), european()).npv;
            const Real error = std::abs(value - c.exact);
            EXPECT_LT(error, previous_error);
            previous_error = error;
        }
        EXPECT_LT(previous_error, 2e-3);
    }
    // Put-call parity on one grid: C - P = S - K exp(-rT).
    auto e = engine(market, 200, 200);
    const auto& call = run(*e, vanilla(OptionType::Call, 100.0), european());
    const Real c = *call.npv;
    const Real call_delta = *call.delta;
    const auto& put = run(*e, vanilla(OptionType::Put, 100.0), european());
    EXPECT_NEAR(c - *put.npv, 100.0 - 100.0 * std::exp(-0.05), 5e-3);
    EXPECT_NEAR(call_delta - *put.delta, 1.0, 1e-3);
    ASSERT_TRUE(put.theta.has_value());
    EXPECT_FALSE(put.vega.has_value());
    EXPECT_FALSE(put.rho.has_value());
    EXPECT_FALSE(put.dividend_rho.has_value());
    EXPECT_FALSE(put.error_estimate.has_value());
    EXPECT_TRUE(put.additional_results.empty());
}

TEST(FdBlackScholesVanillaEngine, GreeksAgreeWithTheAnalyticEngine) {
    const BlackScholesMarket market;
    auto fd = engine(market, 400, 400);
    auto analytic = AnalyticEuropeanEngine::make(market.process);
    for (const OptionType type : {OptionType::Call, OptionType::Put}) {
        SCOPED_TRACE(type == OptionType::Call ? "call" : "put");
        const auto& a = run(*analytic, vanilla(type, 100.0), european());
        const Real delta = *a.delta, gamma = *a.gamma, theta = *a.theta;
        const auto& f = run(*fd, vanilla(type, 100.0), european());
        EXPECT_NEAR(*f.delta, delta, 1e-3);
        EXPECT_NEAR(*f.gamma, gamma, 1e-3);
        EXPECT_NEAR(*f.theta, theta, 2e-2);
    }
}

TEST(FdBlackScholesVanillaEngine, AmericanOptions) {
    const BlackScholesMarket market;
    for (const std::size_t n : {100U, 800U}) {
        SCOPED_TRACE(n);
        auto e = engine(market, n, n);
        const Real put = *run(*e, vanilla(OptionType::Put, 100.0), american()).npv;
        EXPECT_GT(put, kEuropeanPut);
        EXPECT_NEAR(put, kAmericanPut, n == 800U ? 2e-3 : 2e-2);
        // Without dividends early exercise of a call never pays.
        const Real call = *run(*e, vanilla(OptionType::Call, 100.0), american()).npv;
        EXPECT_NEAR(call, kEuropeanCall, n == 800U ? 1e-3 : 1e-2);
    }
    // Deep in the money the put is worth at least its intrinsic value.
    auto e = engine(market, 100, 100);
    const Real deep = *run(*e, vanilla(OptionType::Put, 140.0), american()).npv;
    EXPECT_GE(deep, 40.0 - 1e-6) << std::setprecision(17) << deep;  // up to the spline's rounding
}

TEST(FdBlackScholesVanillaEngine, BermudanTheta) {
    const BlackScholesMarket market;
    auto e = engine(market, 100, 100);
    struct Case {
        const char* label;
        std::vector<Date> dates;
        bool has_theta;
    };
    const std::vector<Case> cases{
        {"exercisable today", {kToday, kToday + 180, kExpiry}, false},
        {"future dates only", {kToday + 180, kExpiry}, true},
        {"seasoned", {kToday - 180, kToday + 180, kExpiry}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto& r = run(*e, vanilla(OptionType::Put, 100.0), std::make_shared<const BermudanExercise>(c.dates, false));
        ASSERT_TRUE(r.npv.has_value());
        EXPECT_GT(*r.npv, kEuropeanPut);
        EXPECT_LT(*r.npv, kAmericanPut + 1e-2);
        EXPECT_EQ(r.theta.has_value(), c.has_theta);
        EXPECT_TRUE(r.delta.has_value());
        EXPECT_TRUE(r.gamma.has_value());
    }
}

TEST(FdBlackScholesVanillaEngine, DampingAndSchemes) {
    const BlackScholesMarket market;
    struct Case {
        const char* label;
        FdmSchemeDesc scheme;
        std::size_t damping;
        Real tolerance;
    };
    for (const Case& c : {Case{"douglas", kDouglas, 0, 5e-3}, Case{"douglas damped", kDouglas, 2, 5e-3},
                          Case{"implicit euler", kImplicitEuler, 0, 5e-2},
                          Case{"implicit euler damped", kImplicitEuler, 2, 5e-2}}) {
        SCOPED_TRACE(c.label);
        auto e = engine(market, 100, 200, c.damping, c.scheme);
        EXPECT_NEAR(*run(*e, vanilla(OptionType::Call, 100.0), european()).npv, kEuropeanCall, c.tolerance);
    }
}

TEST(FdBlackScholesVanillaEngine, Errors) {
    const BlackScholesMarket market;
    auto e = engine(market, 50, 50);
    EXPECT_CORE_ERROR((void)run(*e, vanilla(OptionType::Call, 100.0), nullptr), "no exercise given");
    EXPECT_CORE_ERROR((void)run(*e, nullptr, european()), "no payoff given");
    EXPECT_FALSE(results_of(*e).npv.has_value());
    EXPECT_CORE_ERROR((void)run(*e, vanilla(OptionType::Call, 100.0), european(kToday)),
                      "end must be larger than start");
    EXPECT_FALSE(results_of(*e).npv.has_value());
    EXPECT_FALSE(results_of(*e).delta.has_value());
    market.spot->set_value(0.0);
    EXPECT_CORE_ERROR((void)run(*e, vanilla(OptionType::Call, 100.0), european()),
                      "negative or null underlying given");
}

TEST(FdBlackScholesVanillaEngine, ProcessChangeResetsAndRecalculates) {
    const BlackScholesMarket market;
    auto e = engine(market, 100, 100);
    const Real before = *run(*e, vanilla(OptionType::Call, 100.0), european()).npv;
    market.spot->set_value(110.0);
    EXPECT_FALSE(results_of(*e).npv.has_value());
    const Real after = *run(*e, vanilla(OptionType::Call, 100.0), european()).npv;
    EXPECT_GT(after, before + 5.0);
}

}  // namespace fd_black_scholes_vanilla_engine_test
}  // namespace orvane
