/*
 * Prices a European call by Monte Carlo under the Heston model, compares it with a fixed reference
 * value and then provokes the errors of the engine and its builder. Engines come from a fluent
 * builder whose settings are checked before an engine exists, while the sample count and the
 * exercise type are checked when run calculates.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/pricingengines/vanilla/mc_european_heston_engine.hpp"
#include "core/processes/heston_process.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace mc_european_heston_engine_test {

using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::run;
using vanilla_testing::vanilla;

TEST(MCEuropeanHestonEngine, MatchesTheSemiAnalyticValue) {
    // With zero rates and dividends the forward equals the spot, so the call is at the money
    // forward.
    const BlackScholesMarket market(100.0, 0.0, 0.0);
    auto process = HestonProcess::make(market.risk_free, market.dividend, market.spot_handle, 0.04, 1.5, 0.04, 0.3,
                                       -0.7);
    auto engine = MakeMcEuropeanHestonEngine(process).with_steps(50).with_samples(20000).with_seed(42).build();
    const auto& r = run(*engine, vanilla(OptionType::Call, 100.0), european());
    // Price and error are copied because the second run overwrites the record that r refers to.
    const Real value = *r.npv;
    const Real error = *r.error_estimate;
    EXPECT_NEAR(value, 7.540266638818706, 3.0 * error);
    const auto& again = run(*engine, vanilla(OptionType::Call, 100.0), european());
    EXPECT_EQ(*again.npv, value);
    EXPECT_EQ(*again.error_estimate, error);

    // One sample builds but cannot be priced, since a standard error needs at least two.
    auto single = MakeMcEuropeanHestonEngine(process).with_steps(5).with_samples(1).with_seed(42).build();
    EXPECT_CORE_ERROR((void)run(*single, vanilla(OptionType::Call, 100.0), european()),
                      "sample number <= 1: insufficient");
    EXPECT_CORE_ERROR(
        (void)run(*engine, vanilla(OptionType::Call, 100.0),
                  std::make_shared<const BermudanExercise>(std::vector<Date>{kToday + 100, kExpiry}, false)),
        "not an European option");
    EXPECT_CORE_ERROR((void)MakeMcEuropeanHestonEngine(process).with_samples(10).build(), "number of steps not given");
    EXPECT_CORE_ERROR((void)MakeMcEuropeanHestonEngine(process).with_steps(1).with_steps_per_year(1).build(),
                      "number of steps overspecified");
    // The whole chain sits inside the check, so the conflict may surface in a setter or in build.
    EXPECT_CORE_ERROR(
        (void)MakeMcEuropeanHestonEngine(process).with_steps(1).with_samples(1).with_absolute_tolerance(0.1).build(),
        "number of samples already set");
}

}  // namespace mc_european_heston_engine_test
}  // namespace orvane
