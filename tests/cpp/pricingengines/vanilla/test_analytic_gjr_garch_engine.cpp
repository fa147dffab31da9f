#include "core/pricingengines/vanilla/analytic_gjr_garch_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string>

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

// alpha 0.1033, beta 0.6045, gamma 0.2348, lambda 0.0574: m1 0.837 and m2 0.854
// look ordinary, but m3 1.1946 makes the third moment of the variance grow
// without bound over the horizon.
GjrGarchParameters explosive() { return GjrGarchParameters{2.414e-4, 1.285e-6, 0.1033, 0.6045, 0.2348, 0.0574, 252.0}; }

// The message of the CoreError that f throws; empty when it returns.
template <class F>
std::string failure_of(F f) {
    try {
        f();
    } catch (const CoreError& e) {
        return e.message();
    }
    return {};
}

constexpr const char* kSingular = "GJR-GARCH analytic moment denominators are singular or ill-conditioned";

// A refusal of the moment denominators that names `quantity` (as "1 - m3")
// with a value within `tolerance` of `value`, followed by `reason`.
void expect_names_quantity(const std::string& failure, const std::string& quantity, Real value, Real tolerance,
                           const std::string& reason) {
    const std::string head = std::string(kSingular) + ": " + quantity + " = ";
    ASSERT_EQ(failure.substr(0, head.size()), head) << failure;
    std::size_t used = 0;
    const Real named = std::stod(failure.substr(head.size()), &used);
    EXPECT_NEAR(named, value, tolerance) << failure;
    EXPECT_EQ(failure.substr(head.size() + used), " " + reason) << failure;
}

// What any price of the option must lie within, from the same discounts and
// in the same arithmetic as the engine.
struct Bounds {
    Real lower, upper;
};
Bounds no_arbitrage(const BlackScholesMarket& m, OptionType type, Real strike) {
    const Real dr = m.risk_free.current_link()->discount_date(kExpiry, false);
    const Real dq = m.dividend.current_link()->discount_date(kExpiry, false);
    const Real forward_spot = dq * m.spot->value();
    const Real discounted_strike = strike * dr;
    return type == OptionType::Call ? Bounds{std::max(forward_spot - discounted_strike, 0.0), forward_spot}
                                    : Bounds{std::max(discounted_strike - forward_spot, 0.0), discounted_strike};
}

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

// With alpha = gamma = 0, m1 = beta and m2 = beta^2, m3 = beta^3 exactly.
TEST(AnalyticGjrGarchEngine, CoefficientsRefuseUnitPersistence) {
    const std::string singular = kSingular;
    EXPECT_CORE_ERROR((void)Coefficients::make(1.0, 0.0, 0.0, 0.0),
                      singular + ": 1 - m1 = 0 is not positive: the variance's mean grows without bound; use the "
                                 "Monte Carlo engine");
    // a variance without memory or shocks: m1 = m2 = 0
    EXPECT_CORE_ERROR((void)Coefficients::make(0.0, 0.0, 0.0, 0.0),
                      singular + ": m1 - m2 = 0 is within rounding of 0 (m1 = 0, m2 = 0): the closed forms divide by "
                                 "it; use the Monte Carlo engine");
    // near one on either side: |1 - m1| below 2^-46
    const Real just_below = 1.0 - 4e-15;
    EXPECT_CORE_ERROR((void)Coefficients::make(just_below, 0.0, 0.0, 0.0),
                      fmt("{}: 1 - m1 = {} is within rounding of 0: the variance's mean is at the edge of growing "
                          "without bound; use the Monte Carlo engine",
                          singular, 1.0 - just_below));
    const Real just_above = 1.0 + 4e-15;
    EXPECT_CORE_ERROR((void)Coefficients::make(just_above, 0.0, 0.0, 0.0),
                      fmt("{}: 1 - m1 = {} is not positive: the variance's mean grows without bound; use the Monte "
                          "Carlo engine",
                          singular, 1.0 - just_above));

    EXPECT_CORE_ERROR((void)Coefficients::make(0.8, 0.05, 0.05, std::nan("")),
                      "GJR-GARCH analytic coefficients are not finite");
}

// A moment of g above one makes that moment of the variance grow without
// bound: however far above, it is refused, not priced.
TEST(AnalyticGjrGarchEngine, RefusesMomentsOfTheVarianceThatGrowWithoutBound) {
    const GjrGarchParameters p = explosive();
    const Real above_one[][4] = {
        {1.0 + 1e-6, 0.0, 0.0, 0.0},                 // m1, m2, m3 just above 1
        {0.88, 0.11, 0.0, 0.0},                      // m1 0.99 but m2 1.0043
        {p.beta, p.alpha, p.gamma, p.lambda},        // only m3 above 1
    };
    // the first moment of g at or above one is named with 1 - m, its value
    const char* quantity[] = {"1 - m1", "1 - m2", "1 - m3"};
    const Real room[] = {-1e-6, 1.0 - 1.0043, 1.0 - 1.19461};
    const char* reason[] = {"mean", "second moment", "third moment"};
    for (std::size_t i = 0; i < std::size(above_one); ++i) {
        const auto& c = above_one[i];
        SCOPED_TRACE(::testing::Message() << "beta " << c[0] << " alpha " << c[1]);
        const std::string failure = failure_of([&] { (void)Coefficients::make(c[0], c[1], c[2], c[3]); });
        expect_names_quantity(failure, quantity[i], room[i], 1e-4,
                              std::string("is not positive: the variance's ") + reason[i] +
                                  " grows without bound; use the Monte Carlo engine");
    }
    // the expansion of this set is about -1.4e16
    const BlackScholesMarket market(100.0, 0.05, 0.02);
    const auto engine = AnalyticGjrGarchEngine::make(model_on(market, p));
    const std::string failure = failure_of([&] { (void)run(*engine, vanilla(OptionType::Call, 100.0), european()); });
    expect_names_quantity(failure, "1 - m3", 1.0 - 1.19461, 1e-4,
                          "is not positive: the variance's third moment grows without bound; use the Monte Carlo "
                          "engine");
    EXPECT_EQ(engine->moment_computations(), 1u);
    EXPECT_FALSE(results_of(*engine).npv.has_value());
}

// The formulas divide by the differences of the moments of g, whatever their
// sign: a third moment above the second (m3 > m2) is ordinary. Only a
// difference near zero is refused.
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

// With alpha = gamma = 0 the variance is deterministic, h(t+1) = omega + beta
// h(t), and the closed forms become quotients like (1 - beta^j)/(1 - beta)
// and (beta^j - beta^2j)/(beta - beta^2) that cancel as beta nears 1; the
// value must not notice.
TEST(AnalyticGjrGarchEngine, KeepsItsDigitsNearUnitPersistence) {
    struct Case {
        int k;  // beta = 1 - 10^-k
        Real expected;
    };
    // tools/gjr_garch_reference.py: the same expansion at 60 digits
    const Case cases[] = {
        {5, 12.955686735675274},  {6, 12.960568418679765},  {7, 12.961056811383075},
        {8, 12.961105652898176},  {9, 12.961110537072183},  {10, 12.961111025489785},
        {11, 12.961111074331553}, {12, 12.961111079215742},
    };
    const BlackScholesMarket market(100.0, 0.05, 0.02);
    const Real dr = std::exp(-0.05), dq = std::exp(-0.02);
    const Real v0 = 1e-4, omega = 2e-6;
    for (const Case& c : cases) {
        const Real beta = 1.0 - std::pow(10.0, -c.k);
        SCOPED_TRACE(::testing::Message() << "beta 1 - 1e-" << c.k);
        const auto engine = AnalyticGjrGarchEngine::make(
            model_on(market, GjrGarchParameters{v0, omega, 0.0, beta, 0.0, 0.0, 252.0}));
        const Real call = *run(*engine, vanilla(OptionType::Call, 100.0), european()).npv;
        EXPECT_NEAR(call, c.expected, 1e-9 * c.expected);

        // Black-Scholes on the summed daily variances, by the recursion
        // itself; the expansion's kurtosis of about 2.96 puts it 0.3% above
        Real h = v0, total = 0.0;
        for (int day = 0; day < 252; ++day) {
            total += h;
            h = omega + beta * h;
        }
        const Real black = black_formula(OptionType::Call, 100.0, 100.0 * dq / dr, std::sqrt(total), dr);
        EXPECT_GT(call / black - 1.0, 0.002);
        EXPECT_LT(call / black - 1.0, 0.004);
    }
}

// Whatever the parameters, a value is a price or a refusal: a moment of g at
// or above one is refused before any expansion; an expansion that leaves the
// no-arbitrage bounds (as the four-moment correction does in the far wings) is
// refused with its value and the bounds.
TEST(AnalyticGjrGarchEngine, RandomSetsPriceInsideTheNoArbitrageBoundsOrAreRefused) {
    const BlackScholesMarket market(100.0, 0.05, 0.02);
    std::mt19937_64 bits(20240611);
    const auto uniform = [&](Real a, Real b) { return a + (b - a) * static_cast<Real>(bits() >> 11) * 0x1p-53; };
    const std::string singular = std::string(kSingular) + ": ";
    const std::string outside = "GJR-GARCH analytic expansion value ";
    int priced = 0, refused_moments = 0, refused_bounds = 0;
    for (int set = 0; set < 200; ++set) {
        GjrGarchParameters p{};
        p.daily_variance = uniform(5e-5, 3e-4);
        p.omega = uniform(5e-7, 5e-6);
        p.alpha = uniform(0.0, 0.15);
        p.beta = uniform(0.5, 0.95);
        p.gamma = uniform(0.0, 0.3);
        p.lambda = uniform(-0.2, 0.3);
        p.days_per_year = 252.0;
        const auto engine = AnalyticGjrGarchEngine::make(model_on(market, p));
        for (const OptionType type : {OptionType::Call, OptionType::Put}) {
            for (const Real strike : {60.0, 80.0, 100.0, 125.0, 160.0}) {
                SCOPED_TRACE(::testing::Message() << "set " << set << " alpha " << p.alpha << " beta " << p.beta
                                                  << " gamma " << p.gamma << " lambda " << p.lambda << " strike "
                                                  << strike << (type == OptionType::Call ? " call" : " put"));
                Real value = 0.0;
                const std::string failure =
                    failure_of([&] { value = *run(*engine, vanilla(type, strike), european()).npv; });
                if (failure.empty()) {
                    const Bounds b = no_arbitrage(market, type, strike);
                    EXPECT_GE(value, b.lower);
                    EXPECT_LE(value, b.upper);
                    ++priced;
                } else if (failure.substr(0, singular.size()) == singular) {
                    ++refused_moments;
                } else {
                    EXPECT_EQ(failure.substr(0, outside.size()), outside);
                    EXPECT_NE(failure.find(" is outside the no-arbitrage bounds ["), std::string::npos) << failure;
                    ++refused_bounds;
                }
            }
        }
    }
    // the sweep reaches all three outcomes
    EXPECT_GT(priced, 0);
    EXPECT_GT(refused_moments, 0);
    EXPECT_GT(refused_bounds, 0);
}

TEST(AnalyticGjrGarchEngine, RefusesAValueOutsideTheNoArbitrageBounds) {
    // Far out of the money the expansion of a leveraged set puts the put below
    // zero (and the call of the same strike below its intrinsic value).
    const BlackScholesMarket market;
    const GjrGarchParameters p = leveraged();
    const auto engine = AnalyticGjrGarchEngine::make(model_on(market, p));
    const Real dr = market.risk_free.current_link()->discount_date(kExpiry, false);
    const Real dq = market.dividend.current_link()->discount_date(kExpiry, false);
    const Real r = -std::log(dr / dq) / 252.0;
    const Real call = AnalyticGjrGarchEngine::approximate_call(
        100.0, 60.0, r * 252.0,
        Moments::make(p.omega, p.daily_variance, r, Coefficients::make(p.beta, p.alpha, p.gamma, p.lambda), 252));
    const Real put = 60.0 * dr + dq * (call - 100.0);
    ASSERT_LT(put, -1e-6);
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Put, 60.0), european()),
                      fmt("GJR-GARCH analytic expansion value {} is outside the no-arbitrage bounds [{}, {}]", put, 0.0,
                          60.0 * dr));
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 60.0), european()),
                      fmt("GJR-GARCH analytic expansion value {} is outside the no-arbitrage bounds [{}, {}]",
                          dq * call, 100.0 * dq - 60.0 * dr, 100.0 * dq));
    // nearer the money the same moments price
    const Real near = *run(*engine, vanilla(OptionType::Put, 90.0), european()).npv;
    EXPECT_GT(near, 0.0);
    EXPECT_EQ(engine->moment_computations(), 1u);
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
