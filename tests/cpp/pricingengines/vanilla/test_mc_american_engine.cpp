/*
 * Checks a Monte Carlo engine for early-exercise options against closed-form and binomial put
 * values, an equivalent European run, and the errors it must raise. Most cases take the same path:
 * maker() turns a market, step count, sample count and seed into a builder, build() yields an
 * engine, and run() prices a payoff and exercise on it and hands back the results. The calibration
 * phase has its own seed and sample count, so these are tested apart from the price.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <memory>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/pricingengines/vanilla/mc_american_engine.hpp"
#include "core/pricingengines/vanilla/mc_european_engine.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace mc_american_engine_test {

using vanilla_testing::additional_real;
using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::run;
using vanilla_testing::vanilla;

// Put-call parity ties this to the closed-form call at the same strike and expiry: 10.4505836 -
// 100 + 100 * exp(-0.05) = 5.5735260. It is a lower bound for the American put, since an added
// exercise right cannot cost value.
constexpr Real kEuropeanPut = 5.573526022256968;
constexpr Real kAmericanPut = 6.0904;  // binomial limit 6.09037

std::shared_ptr<const Exercise> american() {
    return std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, kExpiry));
}

// The builder comes back unbuilt, so a case can chain further settings, such as a basis system,
// before build().
MakeMcAmericanEngine maker(const BlackScholesMarket& market, std::size_t steps, std::size_t samples,
                           std::uint32_t seed) {
    MakeMcAmericanEngine m(market.process);
    m.with_steps(steps).with_samples(samples).with_seed(seed);
    return m;
}

TEST(MCAmericanEngine, AmericanPutIsWorthMoreThanTheEuropean) {
    const BlackScholesMarket market;
    auto engine = maker(market, 50, 100000, 42).build();
    const auto& r = run(*engine, vanilla(OptionType::Put, 100.0), american());
    const Real value = *r.npv;
    const Real error = *r.error_estimate;
    const Real probability = additional_real(r, "exerciseProbability");
    EXPECT_GT(value, kEuropeanPut);
    // The band runs from 5.9404 to 6.2404, clear of the European value. Its half-width is three
    // times the largest error accepted on the next line.
    EXPECT_NEAR(value, kAmericanPut, 0.15);
    EXPECT_LT(error, 0.05);
    EXPECT_GE(probability, 0.0);
    EXPECT_LE(probability, 1.0);
    EXPECT_GT(probability, 0.3);  // an at-the-money put ends exercised on a good share of paths

    // The same nonzero seed repeats calibration and pricing exactly.
    const auto& again = run(*engine, vanilla(OptionType::Put, 100.0), american());
    EXPECT_EQ(*again.npv, value);
    EXPECT_EQ(*again.error_estimate, error);
    EXPECT_EQ(additional_real(again, "exerciseProbability"), probability);
}

TEST(MCAmericanEngine, BermudanAtExpiryOnlyIsTheEuropeanPayoff) {
    const BlackScholesMarket market;
    auto engine = maker(market, 10, 5000, 11).build();
    const auto& r = run(*engine, vanilla(OptionType::Put, 100.0),
                        std::make_shared<const BermudanExercise>(std::vector<Date>{kExpiry}, false));
    const Real value = *r.npv;
    // With d2 = 0.15 the expected share is N(-0.15) = 0.4404. Over 5000 paths its standard error
    // is sqrt(0.4404 * 0.5596 / 5000), about 0.007, so a band of 0.03 spans roughly four of them.
    const Real probability = additional_real(r, "exerciseProbability");
    // The same paths priced as a European option.
    auto european_engine = MakeMcEuropeanEngine<>(market.process).with_steps(10).with_samples(5000).with_seed(11).build();
    const Real expected = *run(*european_engine, vanilla(OptionType::Put, 100.0), european()).npv;
    // Steps, samples and seed must match on both engines: this relative tolerance admits rounding
    // differences but no sampling noise.
    EXPECT_NEAR(value, expected, 1e-12 * expected);
    // Exercised exactly where the put ends in the money: about N(-d2).
    EXPECT_NEAR(probability, 0.4404, 0.03);
}

TEST(MCAmericanEngine, BasisSystems) {
    const BlackScholesMarket market;
    EXPECT_CORE_ERROR((void)maker(market, 10, 100, 1).with_basis_system(LsmPolynomialType::Legendre).build(),
                      "insufficient polynomial type");
    EXPECT_CORE_ERROR((void)maker(market, 10, 100, 1).with_basis_system(LsmPolynomialType::Chebyshev).build(),
                      "insufficient polynomial type");
    auto chebyshev2 = maker(market, 20, 20000, 5).with_basis_system(LsmPolynomialType::Chebyshev2nd).build();
    const Real put = *run(*chebyshev2, vanilla(OptionType::Put, 100.0), american()).npv;
    EXPECT_GT(put, kEuropeanPut);
    EXPECT_NEAR(put, kAmericanPut, 0.25);
    // The engine that just priced a put refuses a call, so this restriction is checked per run and
    // not at build().
    EXPECT_CORE_ERROR((void)run(*chebyshev2, vanilla(OptionType::Call, 100.0), american()),
                      "Chebyshev2nd basis is undefined for in-the-money call states");
    for (const LsmPolynomialType type :
         {LsmPolynomialType::Monomial, LsmPolynomialType::Laguerre, LsmPolynomialType::Hermite,
          LsmPolynomialType::Hyperbolic}) {
        SCOPED_TRACE(static_cast<int>(type));
        auto engine = maker(market, 20, 20000, 5).with_basis_system(type).build();
        EXPECT_NEAR(*run(*engine, vanilla(OptionType::Put, 100.0), american()).npv, kAmericanPut, 0.25);
    }
}

TEST(MCAmericanEngine, CalibrationSeed) {
    struct Case {
        std::uint32_t seed;
        std::uint32_t calibration;
    };
    // Nonzero seeds are shifted by 1768237423 modulo 2^32: 7 gives 1768237430, and 4294967295
    // wraps to 1768237422. For 2526729873 the sum is exactly 2^32, so the resulting 0 is replaced
    // by 1. Seed 0 is not shifted and stays 0.
    for (const Case& c : {Case{0, 0}, Case{7, 1768237430U}, Case{4294967295U, 1768237422U},
                          Case{2526729873U, 1}}) {  // the last sum wraps to 0, which would redraw
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(MCAmericanEngine::calibration_seed_for(c.seed), c.calibration);
    }
    const BlackScholesMarket market;
    EXPECT_EQ(maker(market, 10, 100, 7).build()->calibration_seed(), 1768237430U);
    EXPECT_EQ(maker(market, 10, 100, 7).build()->calibration_samples(), 2048U);
    EXPECT_EQ(maker(market, 10, 100, 7).with_calibration_samples(500).build()->calibration_samples(), 500U);
}

TEST(MCAmericanEngine, Errors) {
    const BlackScholesMarket market;
    auto engine = maker(market, 10, 100, 1).build();
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Put, 100.0), nullptr), "no exercise given");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Put, 100.0), european()), "wrong exercise given");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Put, 100.0),
                                std::make_shared<const AmericanExercise>(AmericanExercise::until(kExpiry, true))),
                      "payoff at expiry not handled");
    EXPECT_CORE_ERROR((void)run(*engine, nullptr, american()), "no payoff given");
    EXPECT_CORE_ERROR((void)run(*engine, vanilla(OptionType::Put, 100.0),
                                std::make_shared<const BermudanExercise>(std::vector<Date>{kToday - 5, kToday - 1}, false)),
                      "no positive exercise time");
    // The remaining checks concern the settings, so they bypass maker(), which would already have
    // supplied steps and samples.
    EXPECT_CORE_ERROR((void)MakeMcAmericanEngine(market.process).with_samples(10).build(), "number of steps not given");
    EXPECT_CORE_ERROR((void)MakeMcAmericanEngine(market.process).with_steps(1).with_steps_per_year(2).build(),
                      "number of steps overspecified");
    EXPECT_CORE_ERROR(
        (void)MakeMcAmericanEngine(market.process).with_steps(1).with_samples(1).with_absolute_tolerance(0.1).build(),
        "number of samples already set");
}

// Stored calibration paths would grow until the system killed the process: a
// calibration that cannot fit is refused before its first path.
TEST(MCAmericanEngine, CalibrationBeyondThePhysicalMemoryIsAnAllocationFailure) {
    const BlackScholesMarket market;
    struct Case {
        std::size_t samples;
        bool antithetic;
    };
    // At 8 bytes each, 2^62 paths come to 2^65 bytes, which wraps to 0 in 64-bit arithmetic;
    // doubling the maximum count for antithetic pairs wraps too. A size estimate must survive such
    // products to recognise these requests as huge.
    for (const Case& c : {Case{std::size_t{1} << 62, false}, Case{std::size_t{1} << 62, true},
                          Case{std::numeric_limits<std::size_t>::max(), true}}) {
        SCOPED_TRACE(c.samples);
        SCOPED_TRACE(c.antithetic);
        // Building succeeds with these counts; the refusal comes from the run. Pricing keeps its
        // 100 samples, so only the calibration is oversized.
        auto engine =
            maker(market, 10, 100, 1).with_antithetic_variate(c.antithetic).with_calibration_samples(c.samples).build();
        EXPECT_THROW((void)run(*engine, vanilla(OptionType::Put, 100.0), american()), std::bad_alloc);
    }
}

}  // namespace mc_american_engine_test
}  // namespace orvane
