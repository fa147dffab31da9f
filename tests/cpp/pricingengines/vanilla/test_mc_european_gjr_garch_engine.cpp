/*
 * Tests Monte Carlo pricing of European options under GJR-GARCH: against the Black formula where
 * the two models coincide, then its limits, its failures and its exact output. An engine is built
 * by make, which rejects bad step and sample settings, and is then driven by run, which resets it,
 * installs payoff and exercise, and calculates. With steps given per year, the step count depends
 * on the expiry, so those limits are met at pricing. run returns a reference to the engine's own
 * results record, so a value needed after the next run must be copied first.
 */
#include "core/pricingengines/vanilla/mc_european_gjr_garch_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/pricingengines/black_formula.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "core/time/compounding.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::mc_european_gjr_garch_engine_test {

using std::nullopt;
using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::results_of;
using vanilla_testing::run;
using vanilla_testing::vanilla;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// alpha = gamma = 0 and v0 = omega / (1 - beta): the variance stays at
// 252 v0 = 0.04 and the asset is a geometric Brownian motion.
std::shared_ptr<GjrGarchProcess> constant_variance(const BlackScholesMarket& m) {
    // Dividing by 252 turns the yearly variance 0.04 into a daily one. With the parameters below,
    // one update gives omega + beta v0 = 0.1 v0 + 0.9 v0 = v0, whatever the shock was.
    const Real v0 = 0.04 / 252.0;
    const Real beta = 0.9;
    return GjrGarchProcess::make(m.risk_free, m.dividend, m.spot_handle,
                                 GjrGarchParameters{v0, v0 * (1.0 - beta), 0.0, beta, 0.0, 0.0, 252.0},
                                 GjrGarchScheme::FullTruncation);
}

// The third and fifth parameters are non-zero here, so shocks feed back into the variance and no
// Black formula applies. The daily variance starts at 1e-4, which is 252 x 1e-4 = 0.0252 a year, a
// volatility of about 15.9%.
std::shared_ptr<GjrGarchProcess> leveraged(const BlackScholesMarket& m) {
    return GjrGarchProcess::make(m.risk_free, m.dividend, m.spot_handle,
                                 GjrGarchParameters{1e-4, 2e-6, 0.05, 0.85, 0.08, 0.1, 252.0},
                                 GjrGarchScheme::FullTruncation);
}

// The band around the expected price is three of the engine's own standard errors, so the check
// scales with the sample count. The fixed seed makes the outcome repeatable instead of failing now
// and then by chance.
TEST(MCEuropeanGjrGarchEngine, ConstantVarianceMatchesBlackScholes) {
    const BlackScholesMarket m(100.0, 0.05, 0.02);
    const auto engine =
        MCEuropeanGjrGarchEngine::make(constant_variance(m), 10, nullopt, false, 20000, nullopt, nullopt, 42);
    // The forward is spot times dividend discount over risk-free discount: 100 x exp(0.03), about
    // 103.05. The exercise is 365 days away on Actual/365 curves, so the time is exactly 1 and 0.2
    // serves both as volatility and as standard deviation to expiry.
    const Real forward = 100.0 * std::exp(-0.02) / std::exp(-0.05);
    for (const OptionType type : {OptionType::Call, OptionType::Put}) {
        SCOPED_TRACE(::testing::Message() << (type == OptionType::Call ? "call" : "put"));
        const auto& r = run(*engine, vanilla(type, 105.0), european());
        const Real expected = black_formula(type, 105.0, forward, 0.2, std::exp(-0.05));
        EXPECT_NEAR(*r.npv, expected, 3.0 * *r.error_estimate);
        // The comparison above would pass for any price if the error estimate were huge. This
        // bound on the estimate keeps it meaningful.
        EXPECT_LT(*r.error_estimate, 0.15);
    }
    // a seed reproduces the run; antithetic pairs agree within their error
    const Real first = *run(*engine, vanilla(OptionType::Call, 105.0), european()).npv;
    // The first price was copied into a Real before this run. Holding the returned reference
    // instead would compare the results record with itself.
    EXPECT_EQ(*run(*engine, vanilla(OptionType::Call, 105.0), european()).npv, first);
    // Half the sample count of the plain engine, as an antithetic sample stands for a pair of
    // paths.
    const auto antithetic =
        MCEuropeanGjrGarchEngine::make(constant_variance(m), 10, nullopt, true, 10000, nullopt, nullopt, 42);
    const auto& r = run(*antithetic, vanilla(OptionType::Call, 105.0), european());
    EXPECT_NEAR(*r.npv, black_formula(OptionType::Call, 105.0, forward, 0.2, std::exp(-0.05)),
                3.0 * *r.error_estimate);
}

// Construction alone must reject these settings, so no row prices anything. The process is valid
// throughout, which leaves the configuration as the sole source of an error.
TEST(MCEuropeanGjrGarchEngine, ConfigurationIsCheckedAtConstruction) {
    const BlackScholesMarket m;
    const auto p = leveraged(m);
    // The fields follow the argument order of make, without the process and the seed, which are
    // the same in all rows.
    struct Case {
        std::optional<std::size_t> steps, per_year;
        bool antithetic;
        std::optional<std::size_t> samples;
        std::optional<Real> tolerance;
        std::optional<std::size_t> maximum;
        const char* message;
    };
    // Many rows sit one past a limit: 100001 steps a year, 1 or 1000001 samples, a maximum of
    // 1022. The two work limit rows show that antithetic sampling counts double: 500 samples at
    // 100000 steps are accepted plain but refused in pairs.
    const Case cases[] = {
        {10, 10, false, 10, nullopt, nullopt, "exactly one of steps and steps per year must be given"},
        {nullopt, nullopt, false, 10, nullopt, nullopt, "exactly one of steps and steps per year must be given"},
        {0, nullopt, false, 10, nullopt, nullopt, "GJR-GARCH MC step limit exceeded"},
        {nullopt, 100001, false, 10, nullopt, nullopt, "GJR-GARCH MC step limit exceeded"},
        {10, nullopt, false, 10, 0.1, nullopt, "exactly one of samples and tolerance must be given"},
        {10, nullopt, false, nullopt, nullopt, nullopt, "exactly one of samples and tolerance must be given"},
        {10, nullopt, false, nullopt, 0.0, nullopt, "GJR-GARCH MC tolerance must be positive and finite"},
        {10, nullopt, false, nullopt, kNaN, nullopt, "GJR-GARCH MC tolerance must be positive and finite"},
        {10, nullopt, false, nullopt, 0.1, 1022, "GJR-GARCH MC maximum samples is below the initial tolerance batch"},
        {10, nullopt, false, nullopt, 0.1, 1000001, "GJR-GARCH MC samples outside supported range"},
        {10, nullopt, false, 1, nullopt, nullopt, "GJR-GARCH MC samples outside supported range"},
        {10, nullopt, false, 1000001, nullopt, nullopt, "GJR-GARCH MC samples outside supported range"},
        {10, nullopt, false, 10, nullopt, 9, "required samples exceed maximum samples"},
        {100000, nullopt, true, 500, nullopt, nullopt, "GJR-GARCH MC work limit exceeded"},
        {100000, nullopt, false, 501, nullopt, nullopt, "GJR-GARCH MC work limit exceeded"},
    };
    // Several rows expect the same message, so the row index is what identifies a failure.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const Case& c = cases[i];
        EXPECT_CORE_ERROR((void)MCEuropeanGjrGarchEngine::make(p, c.steps, c.per_year, c.antithetic, c.samples,
                                                               c.tolerance, c.maximum, 1),
                          c.message);
    }
    // exactly the work limit: 100000 x 2 x 500
    EXPECT_NO_THROW((void)MCEuropeanGjrGarchEngine::make(p, 100000, nullopt, false, 500, nullopt, nullopt, 1));
    // A tolerance without a maximum gets a default cap of 50000 samples, visible both in the
    // stored configuration and through the accessor.
    const auto defaulted = MCEuropeanGjrGarchEngine::make(p, 10, nullopt, false, nullopt, 0.1, nullopt, 1);
    EXPECT_EQ(defaulted->config().max_samples, std::optional<std::size_t>(50000));
    EXPECT_EQ(defaulted->max_samples(), std::optional<std::size_t>(50000));
    // 1023 is the smallest maximum that a tolerance run accepts; the table above refuses 1022.
    EXPECT_NO_THROW((void)MCEuropeanGjrGarchEngine::make(p, 10, nullopt, false, nullopt, 0.1, 1023, 1));
}

// The first run must succeed. It fills the results, so finding them empty after the next, failing
// run shows that old values were cleared and not merely that none were ever written.
TEST(MCEuropeanGjrGarchEngine, PricingChecksLeaveTheResultsEmpty) {
    const BlackScholesMarket m;
    const auto p = leveraged(m);
    const auto engine = MCEuropeanGjrGarchEngine::make(p, 4, nullopt, false, 100, nullopt, nullopt, 3);
    ASSERT_TRUE(run(*engine, vanilla(OptionType::Put, 0.0), european()).npv.has_value());
    // A put struck at 0 pays max(0 - S, 0) = 0 on every path with a non-negative end value, so the
    // mean is exactly zero and needs no tolerance.
    EXPECT_EQ(*results_of(*engine).npv, 0.0);  // a zero strike is accepted

    // An exercise one day before the curves' reference date gives a negative time.
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, 100.0), european(kToday - 1)),
                      "invalid GJR-GARCH MC exercise time");
    // run has thrown and returned nothing, so the record is read from the engine directly. It is
    // empty because run resets the engine before it calculates.
    EXPECT_FALSE(results_of(*engine).npv.has_value());
    EXPECT_FALSE(results_of(*engine).error_estimate.has_value());
    EXPECT_CORE_ERROR(
        (void)run(*engine, vanilla(OptionType::Call, 100.0),
                  std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, kExpiry))),
        "not a European option");
    // NaN compares false with everything, so a plain test for a negative strike would let it
    // through. It needs the same refusal as -1.
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, kNaN), european()), "invalid GJR-GARCH MC strike");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Call, -1.0), european()), "invalid GJR-GARCH MC strike");

    // 3.5 years at 100000 steps a year: accepted when built, refused at pricing
    const auto fine = MCEuropeanGjrGarchEngine::make(p, nullopt, 100000, false, 2, nullopt, nullopt, 3);
    // 1278 / 365 is about 3.5 years, or some 350000 steps against a limit of 100000. With 2
    // samples the work stays small, so the step limit is the one that fires.
    EXPECT_CORE_ERROR((void)run(*fine, vanilla(OptionType::Call, 100.0), european(kToday + 1278)),
                      "GJR-GARCH MC step limit exceeded");
    // and the work limit with the step count of the horizon: 36500 x 2 x 2000
    const auto busy = MCEuropeanGjrGarchEngine::make(p, nullopt, 36500, false, 2000, nullopt, nullopt, 3);
    // The product is 146 million against a limit of 100 million, while 36500 steps alone are
    // within the step limit.
    EXPECT_CORE_ERROR((void)run(*busy, vanilla(OptionType::Call, 100.0), european()),
                      "GJR-GARCH MC work limit exceeded");
}

// The path pricer is tested without an engine: its constructor checks strike and discount, and
// price turns the last value of the first asset into a discounted payoff.
TEST(MCEuropeanGjrGarchEngine, PathPricerRefusesBadInputsAndNonFinitePayoffs) {
    EXPECT_CORE_ERROR((void)EuropeanGjrGarchPathPricer(OptionType::Call, std::numeric_limits<Real>::infinity(), 1.0),
                      "invalid GJR-GARCH MC strike");
    // Negative zero compares equal to zero and so counts as a zero strike, not as a negative one.
    EXPECT_NO_THROW((void)EuropeanGjrGarchPathPricer(OptionType::Call, -0.0, 1.0));
    for (const Real discount : {0.0, -1.0, kNaN}) {
        EXPECT_CORE_ERROR((void)EuropeanGjrGarchPathPricer(OptionType::Call, 1.0, discount),
                          "invalid GJR-GARCH MC discount");
    }
    // One step gives two times, index 0 for the start and index 1 for expiry. The path has two
    // components, and the values set in component 0 alone settle the results below.
    const TimeGrid grid(1.0, 1);
    MultiPath path(2, grid);
    path[0][0] = 100.0;
    path[0][1] = 110.0;
    const EuropeanGjrGarchPathPricer call(OptionType::Call, 100.0, 0.5);
    // (110 - 100) x 0.5 = 5, which is exact in binary, so equality is the right test.
    EXPECT_EQ(call.price(path), 5.0);
    EXPECT_EQ(EuropeanGjrGarchPathPricer(OptionType::Put, 100.0, 0.5).price(path), 0.0);
    path[0][1] = std::numeric_limits<Real>::infinity();
    // An infinite end value must come back as NaN and not as an infinite price.
    EXPECT_TRUE(std::isnan(call.price(path)));
}

// Prices and error estimates as the engine gave them when every step read the
// curves, to the last bit: tabulating the steps must not move them. The zero
// curves make the carry differ from step to step.
TEST(MCEuropeanGjrGarchEngine, PricesArePinnedToTheLastBit) {
    BlackScholesMarket m(100.0, 0.05, 0.02);
    // The four yields belong to days 0, 91, 365 and 1095, so the vector must hold exactly one
    // value for each of these dates.
    const auto zero_curve = [](std::vector<Real> yields) {
        return InterpolatedZeroCurve<Linear>::with_compounding({kToday, kToday + 91, kToday + 365, kToday + 1095},
                                                               std::move(yields), Actual365Fixed::make(),
                                                               std::nullopt, Compounding::Continuous,
                                                               Frequency::Annual);
    };
    // Together with the dividend yields below, rate minus dividend at the four nodes is -0.02,
    // 0.01, 0.035 and 0.06, so the carry even changes sign.
    m.risk_free.link_to(zero_curve({0.01, 0.02, 0.035, 0.05}));
    m.dividend.link_to(zero_curve({0.03, 0.01, 0.0, -0.01}));
    // Same parameters as leveraged, but with the other treatment of negative variance.
    const auto reflected = GjrGarchProcess::make(m.risk_free, m.dividend, m.spot_handle,
                                                 GjrGarchParameters{1e-4, 2e-6, 0.05, 0.85, 0.08, 0.1, 252.0},
                                                 GjrGarchScheme::Reflection);
    struct Case {
        const char* name;
        std::shared_ptr<MCEuropeanGjrGarchEngine> engine;
        OptionType type;
        Real npv, error;
    };
    // The three rows cover fixed steps with fixed samples, steps per year with antithetic pairs,
    // and a tolerance run. Hexadecimal literals write the doubles out exactly: the first is about
    // 4.809 with an error of about 0.123, and the last error, about 0.147, lies below its
    // tolerance of 0.2.
    const Case cases[] = {
        {"plain call", MCEuropeanGjrGarchEngine::make(leveraged(m), 50, nullopt, false, 3000, nullopt, nullopt, 42),
         OptionType::Call, 0x1.33ce26943f6d4p+2, 0x1.f725d911eddf3p-4},
        {"antithetic put, reflection",
         MCEuropeanGjrGarchEngine::make(reflected, nullopt, 40, true, 2000, nullopt, nullopt, 7), OptionType::Put,
         0x1.dc2add74bf4fp+1, 0x1.270ebf61272d4p-4},
        {"tolerance call", MCEuropeanGjrGarchEngine::make(leveraged(m), 30, nullopt, false, nullopt, 0.2, 4000, 11),
         OptionType::Call, 0x1.352279a8c7e58p+2, 0x1.2d2f7be377914p-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Day 400 lies past the node at day 365, so the paths cross two interior nodes of the
        // curves.
        const auto& r = run(*c.engine, vanilla(c.type, 103.0), european(kToday + 400));
        // Exact equality is intended. Even regrouping a sum in the step can change the last bit
        // and fail here.
        EXPECT_EQ(*r.npv, c.npv);
        EXPECT_EQ(*r.error_estimate, c.error);
    }
}

}  // namespace orvane::mc_european_gjr_garch_engine_test
