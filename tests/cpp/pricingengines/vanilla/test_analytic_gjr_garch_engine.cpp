#include "core/pricingengines/vanilla/analytic_gjr_garch_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>

#include "core/math/distributions/normal_distribution.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::analytic_gjr_garch_engine_test {

using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::results_of;
using vanilla_testing::run;
using vanilla_testing::vanilla;
using Coefficients = AnalyticGjrGarchEngine::Coefficients;
using Moments = AnalyticGjrGarchEngine::Moments;

// The daily model with constant variance: alpha = gamma = 0 and
// v0 = omega / (1 - beta), 252 v0 = 0.04.
constexpr Real kV0 = 0.04 / 252.0;
constexpr Real kBeta = 0.9;

std::shared_ptr<Cell<GjrGarchModel>> model_on(const BlackScholesMarket& m, const GjrGarchParameters& p) {
    return GjrGarchModel::make(
        GjrGarchProcess::make(m.risk_free, m.dividend, m.spot_handle, p, GjrGarchScheme::FullTruncation));
}

GjrGarchParameters constant_variance(Real days_per_year = 252.0) {
    return GjrGarchParameters{kV0, kV0 * (1.0 - kBeta), 0.0, kBeta, 0.0, 0.0, days_per_year};
}

GjrGarchParameters leveraged() { return GjrGarchParameters{1.2e-4, 2e-6, 0.05, 0.8, 0.05, 0.1, 252.0}; }

// E[f(e)] over a standard normal e by the trapezoid rule on [-12, 12], split
// at lambda where the integrand has a kink.
template <class F>
Real expectation(F f, Real lambda) {
    const auto piece = [&](Real a, Real b) {
        const int n = 200000;
        const Real h = (b - a) / n;
        Real sum = 0.5 * (f(a) * standard_normal_density(a) + f(b) * standard_normal_density(b));
        for (int i = 1; i < n; ++i) {
            const Real x = a + i * h;
            sum += f(x) * standard_normal_density(x);
        }
        return sum * h;
    };
    return piece(-12.0, lambda) + piece(lambda, 12.0);
}

TEST(AnalyticGjrGarchEngine, CoefficientsAtZeroLambda) {
    const Coefficients k = Coefficients::make(0.8, 0.05, 0.05, 0.0);
    EXPECT_NEAR(k.m1, 0.875, 1e-14);
    EXPECT_NEAR(k.m2, 0.77875, 1e-14);
    EXPECT_NEAR(k.m3, 0.7094375, 1e-14);
}

TEST(AnalyticGjrGarchEngine, CoefficientsAreTheShockExpectations) {
    const Real alpha = 0.05, beta = 0.6, gamma = 0.1;
    for (const Real lambda : {-0.7, 0.0, 0.3}) {
        SCOPED_TRACE(::testing::Message() << "lambda " << lambda);
        const auto g = [&](Real e) {
            const Real shifted = (e - lambda) * (e - lambda);
            return beta + alpha * shifted + (e < lambda ? gamma * shifted : 0.0);
        };
        const Coefficients k = Coefficients::make(beta, alpha, gamma, lambda);
        EXPECT_NEAR(k.m1, expectation(g, lambda), 1e-9);
        EXPECT_NEAR(k.m2, expectation([&](Real e) { return g(e) * g(e); }, lambda), 1e-9);
        EXPECT_NEAR(k.m3, expectation([&](Real e) { return g(e) * g(e) * g(e); }, lambda), 1e-9);
        EXPECT_NEAR(k.e1, expectation([&](Real e) { return e * g(e); }, lambda), 1e-9);
        EXPECT_NEAR(k.e12, expectation([&](Real e) { return e * g(e) * g(e); }, lambda), 1e-9);
        EXPECT_NEAR(k.e2, expectation([&](Real e) { return e * e * g(e); }, lambda), 1e-9);
        EXPECT_NEAR(k.e3, expectation([&](Real e) { return e * e * e * g(e); }, lambda), 1e-9);
    }
}

TEST(AnalyticGjrGarchEngine, CoefficientsRefuseUnitPersistence) {
    EXPECT_CORE_ERROR((void)Coefficients::make(1.0, 0.0, 0.0, 0.0),
                      "GJR-GARCH analytic moment denominators are singular or ill-conditioned");
    // a variance without memory or shocks: m1 = m2 = 0
    EXPECT_CORE_ERROR((void)Coefficients::make(0.0, 0.0, 0.0, 0.0),
                      "GJR-GARCH analytic moment denominators are singular or ill-conditioned");
    // near one on either side: |1 - m1| below 2^-46
    for (const Real beta : {1.0 - 4e-15, 1.0 + 4e-15}) {
        SCOPED_TRACE(beta);
        EXPECT_CORE_ERROR((void)Coefficients::make(beta, 0.0, 0.0, 0.0),
                          "GJR-GARCH analytic moment denominators are singular or ill-conditioned");
    }
    EXPECT_CORE_ERROR((void)Coefficients::make(0.8, 0.05, 0.05, std::nan("")),
                      "GJR-GARCH analytic coefficients are not finite");
}

// The formulas divide by the differences of the moments of g, whatever their
// sign: persistence above one (m3 > 1) and a third moment above the second
// (m3 > m2) are ordinary. Only a difference near zero is refused.
TEST(AnalyticGjrGarchEngine, PricesWhateverTheSignOfTheMomentDenominators) {
    struct Case {
        Real alpha, beta, gamma;
        Real expected;  // an independent transcription of the moment recursions
    };
    const Case cases[] = {
        {0.024, 0.93, 0.059, 8.565317021756998},  // m1 0.98875, m2 0.98762, m3 0.99991
        {0.1, 0.8, 0.05, 5.125822861004038},
    };
    const BlackScholesMarket market(100.0, 0.05, 0.02);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const Case& c = cases[i];
        const Coefficients k = Coefficients::make(c.beta, c.alpha, c.gamma, 0.1);
        EXPECT_GT(k.m3, k.m2);
        const auto engine = AnalyticGjrGarchEngine::make(
            model_on(market, GjrGarchParameters{1e-4, 2e-6, c.alpha, c.beta, c.gamma, 0.1, 252.0}));
        const Real call = *run(*engine, vanilla(OptionType::Call, 100.0), european()).npv;
        // Both follow the same recursions and differ only in rounding, which
        // the divisions by differences near 1e-3 amplify a thousandfold: they
        // agree to a few ulps; a wrong term would move the price by far more.
        EXPECT_NEAR(call, c.expected, 1e-12 * c.expected);
    }
}

TEST(AnalyticGjrGarchEngine, ConstantVarianceMomentsAreExactButTheKurtosisIsNot) {
    const Real r = 0.05 / 252.0;
    const Moments m = Moments::make(kV0 * (1.0 - kBeta), kV0, r, Coefficients::make(kBeta, 0.0, 0.0, 0.0), 252);
    EXPECT_NEAR(m.mean, 0.03, 1e-12);
    EXPECT_NEAR(m.variance, 0.04, 1e-12);
    EXPECT_NEAR(m.skewness, 0.0, 1e-6);
    // an artefact of the expansion, not of the model: a normal return has 3
    EXPECT_NEAR(m.kurtosis, 2.9599, 1e-4);
}

TEST(AnalyticGjrGarchEngine, ConstantVarianceCallIsCloseToBlackScholes) {
    const BlackScholesMarket market(100.0, 0.05, 0.0);
    const auto engine = AnalyticGjrGarchEngine::make(model_on(market, constant_variance()));
    const Real call = *run(*engine, vanilla(OptionType::Call, 100.0), european()).npv;
    const Real black = black_formula(OptionType::Call, 100.0, 100.0 * std::exp(0.05), 0.2, std::exp(-0.05));
    // about 0.12% above, from the kurtosis of 2.96
    EXPECT_GT(call / black - 1.0, 0.0008);
    EXPECT_LT(call / black - 1.0, 0.0016);
}

TEST(AnalyticGjrGarchEngine, DividendYieldScalesTheValueByItsDiscount) {
    const BlackScholesMarket with_yield(100.0, 0.05, 0.03);
    const BlackScholesMarket net_carry(100.0, 0.02, 0.0);
    const auto engine = AnalyticGjrGarchEngine::make(model_on(with_yield, leveraged()));
    const auto reference = AnalyticGjrGarchEngine::make(model_on(net_carry, leveraged()));
    const Real dq = std::exp(-0.03), dr = std::exp(-0.05);
    for (const Real strike : {80.0, 100.0, 125.0}) {
        SCOPED_TRACE(::testing::Message() << "strike " << strike);
        const Real call = *run(*engine, vanilla(OptionType::Call, strike), european()).npv;
        const Real put = *run(*engine, vanilla(OptionType::Put, strike), european()).npv;
        const Real call0 = *run(*reference, vanilla(OptionType::Call, strike), european()).npv;
        EXPECT_NEAR(call, dq * call0, 1e-12 * call);
        EXPECT_NEAR(call - put, dq * 100.0 - strike * dr, 1e-12 * 100.0);
    }
}

TEST(AnalyticGjrGarchEngine, CachesTheMomentsWhileTheirInputsStay) {
    BlackScholesMarket market(100.0, 0.05, 0.0);
    const auto engine = AnalyticGjrGarchEngine::make(model_on(market, leveraged()));
    EXPECT_EQ(engine->moment_computations(), 0u);
    const Real first = *run(*engine, vanilla(OptionType::Call, 100.0), european()).npv;
    (void)run(*engine, vanilla(OptionType::Put, 90.0), european());
    EXPECT_EQ(engine->moment_computations(), 1u);

    // the spot is no input of the moments: the results go, the cache stays
    market.spot->set_value(101.0);
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    EXPECT_NE(*run(*engine, vanilla(OptionType::Call, 100.0), european()).npv, first);
    EXPECT_EQ(engine->moment_computations(), 1u);

    // a failure before the moments leaves the cache as it was
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), european(kToday + 1450)),
                      "GJR-GARCH analytic rounded daily horizon must be between 1 and 1000");
    (void)run(*engine, vanilla(OptionType::Call, 100.0), european());
    EXPECT_EQ(engine->moment_computations(), 1u);

    // the rate is
    market.risk_free.link_to(vanilla_testing::flat_curve(0.04));
    (void)run(*engine, vanilla(OptionType::Call, 100.0), european());
    EXPECT_EQ(engine->moment_computations(), 2u);
}

TEST(AnalyticGjrGarchEngine, DailyHorizonMustRoundIntoOneToAThousand) {
    const BlackScholesMarket market;
    // one day at 146 days a year: 0.4 rounds to 0
    const auto short_year = AnalyticGjrGarchEngine::make(model_on(market, constant_variance(146.0)));
    EXPECT_CORE_ERROR((void)run(*short_year, vanilla(OptionType::Call, 100.0), european(kToday + 1)),
                      "GJR-GARCH analytic rounded daily horizon must be between 1 and 1000");
    const auto engine = AnalyticGjrGarchEngine::make(model_on(market, leveraged()));
    // 1448 / 365 x 252 = 999.7 rounds to 1000; 1450 days give 1001.1
    const auto& r = run(*engine, vanilla(OptionType::Call, 100.0), european(kToday + 1448));
    EXPECT_TRUE(std::isfinite(*r.npv));
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), european(kToday + 1450)),
                      "GJR-GARCH analytic rounded daily horizon must be between 1 and 1000");
}

TEST(AnalyticGjrGarchEngine, RefusesWhatItCannotPrice) {
    const BlackScholesMarket market;
    const auto engine = AnalyticGjrGarchEngine::make(model_on(market, leveraged()));
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), nullptr), "no exercise given");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0),
                                std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, kExpiry))),
                      "AnalyticGjrGarchEngine requires European exercise");
    EXPECT_CORE_ERROR((void)run(*engine, nullptr, european()), "no payoff given");
    for (const Real strike : {0.0, -1.0, std::nan("")}) {
        EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, strike), european()),
                          "GJR-GARCH analytic strike must be finite and positive");
    }
    EXPECT_FALSE(results_of(*engine).npv.has_value());
}

}  // namespace orvane::analytic_gjr_garch_engine_test
