/*
 * Tests the engine that values a variance swap from a strip of calls and puts around a split
 * strike of 100. Most tests price through a real swap built on one shared strip and compare its
 * variance with the square of a flat volatility. The refusals fill the engine's argument record by
 * hand instead, so that the result record can be inspected after the throw. The last test follows
 * a market change through to the swap's observers and its recalculated value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "core/instruments/variance_swap.hpp"
#include "core/pricingengines/forward/replicating_variance_swap_engine.hpp"
#include "core/settings.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/processes/process_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace replicating_variance_swap_engine_test {

using vanilla_testing::BlackScholesMarket;
using vanilla_testing::flat_curve;
using vanilla_testing::flat_vol;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;

// Each entry is computed from its index, not by adding to the one before, so rounding does not
// build up along a long strip. The last entry is from + step x (count - 1), and a count of zero
// gives an empty vector.
std::vector<Real> ramp(Real from, Real step, std::size_t count) {
    std::vector<Real> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = from + step * static_cast<Real>(i);
    return out;
}

// Calls 100 to 500 and puts 100 to 2 by steps of 1.
const std::vector<Real> kCalls = ramp(100.0, 1.0, 401);
// The strip continues one step of 1.0 below the last put, and that point must stay positive: 2 - 1
// = 1 is accepted, while a strip ending at 1 would reach 0 and be refused.
const std::vector<Real> kPuts = ramp(100.0, -1.0, 99);

// Keeps the swap together with the settings and the engine it was built from, so a test can look
// at each of them.
struct Swap {
    explicit Swap(const BlackScholesMarket& market, Position position = Position::Long, Date start = kToday)
        : settings(Settings::make()),
          engine(ReplicatingVarianceSwapEngine::make(market.process, kCalls, kPuts, 1.0)),
          swap(VarianceSwap::make(position, 0.04, 50000.0, start, kExpiry, settings)) {
        // Nothing is calculated until a test asks for a result, so setting the date after the swap
        // is made is early enough.
        settings->set_evaluation_date(kToday);
        swap->set_pricing_engine(engine);
    }
    // The swap's initializer reads the settings, and members are initialized in declaration order,
    // so the settings must be declared before it.
    std::shared_ptr<Settings> settings;
    std::shared_ptr<ReplicatingVarianceSwapEngine> engine;
    std::shared_ptr<VarianceSwap> swap;
};

TEST(ReplicatingVarianceSwapEngine, ReplicatesTheFlatVariance) {
    struct Case {
        Real q, variance;
    };
    // With a dividend yield the correction for the split strike uses the same
    // forward and carry as the strip's options; without one nothing changes.
    const Case cases[] = {{0.0, 0.0400170037628}, {0.03, 0.0400180552435}};
    // The results lie slightly above 0.04 because straight lines between strikes run above the
    // convex log payoff. For a step of 1 the mean excess is about 2 / 12 / 100² = 1.67e-5, times
    // the expected (100 / S)², which is 1.02 without a dividend: 1.70e-5, as in the first row.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "q " << c.q);
        const BlackScholesMarket market(100.0, 0.05, c.q, 0.2);
        const Swap s(market);
        EXPECT_NEAR(s.swap->variance(), c.variance, 1e-10);
        EXPECT_NEAR(s.swap->npv(), std::exp(-0.05) * 50000.0 * (s.swap->variance() - 0.04), 1e-9);
    }
}

TEST(ReplicatingVarianceSwapEngine, AWiderDenserStripConvergesToTheVolatilitySquared) {
    // Finer steps shrink the interpolation error of the log payoff.
    const BlackScholesMarket market(100.0, 0.05, 0.03, 0.25);
    // The calls reach 100 + 0.25 x 2000 = 600 and the puts 100 - 0.05 x 1980 = 1. The tail step of
    // 0.05 still leaves 0.95 below the last put, which is positive.
    const std::vector<Real> calls = ramp(100.0, 0.25, 2001), puts = ramp(100.0, -0.05, 1981);
    const auto engine = ReplicatingVarianceSwapEngine::make(market.process, calls, puts, 0.05);
    const auto settings = Settings::make();
    settings->set_evaluation_date(kToday);
    const auto swap = VarianceSwap::make(Position::Long, 0.04, 1.0, kToday, kExpiry, settings);
    swap->set_pricing_engine(engine);
    EXPECT_NEAR(swap->variance(), 0.0625, 2e-5);
}

TEST(ReplicatingVarianceSwapEngine, LongAndShortAreOpposite) {
    // A variance near 0.3² = 0.09 is well above the strike of 0.04, so the long side gains and the
    // sign check has a clear margin.
    const BlackScholesMarket market(100.0, 0.05, 0.0, 0.3);
    const Swap long_swap(market, Position::Long), short_swap(market, Position::Short);
    EXPECT_GT(long_swap.swap->npv(), 0.0);
    EXPECT_EQ(short_swap.swap->npv(), -long_swap.swap->npv());
    EXPECT_EQ(short_swap.swap->variance(), long_swap.swap->variance());
}

TEST(ReplicatingVarianceSwapEngine, ReportsTheStripWeights) {
    const BlackScholesMarket market;
    const Swap s(market);
    const std::vector<VarianceOptionWeight> weights = s.swap->option_weights();
    EXPECT_EQ(weights, s.engine->strip().weights(1.0));
    // 401 calls and 99 puts, calls first, each side in the order of its strikes. The split strike
    // of 100 therefore appears twice, at index 0 as a call and at 401 as a put. The assertion ends
    // the test before a shorter vector could be indexed.
    ASSERT_EQ(weights.size(), 500u);
    EXPECT_EQ(weights.front().strike, 100.0);
    EXPECT_EQ(weights[400].strike, 500.0);
    EXPECT_EQ(weights[401].strike, 100.0);
    EXPECT_EQ(weights[401].option_type, OptionType::Put);
    EXPECT_EQ(weights.back().strike, 2.0);
}

TEST(ReplicatingVarianceSwapEngine, PricesOneStripOptionAnalytically) {
    const BlackScholesMarket market;
    // The caller supplies the European engine, so one engine can serve many options.
    AnalyticEuropeanEngine european(market.process);
    EXPECT_NEAR(ReplicatingVarianceSwapEngine::option_value(*market.process, european, kExpiry, OptionType::Call, 100.0),
                10.450583572185567, 1e-12);
    // An expiry before the curves' reference date is reported as an error and is not priced as an
    // expired option.
    EXPECT_CORE_ERROR(
        (void)ReplicatingVarianceSwapEngine::option_value(*market.process, european, kToday - 1, OptionType::Put, 90.0),
        "date (2025-12-31) before reference date (2026-01-01)");
}

TEST(ReplicatingVarianceSwapEngine, RefusesSwapsAndMarketsItCannotReplicate) {
    // A null curve means that the market's default stays linked, so each row departs from an
    // acceptable setup in one respect.
    struct Case {
        const char* label;
        Date start;
        bool set_evaluation_date;
        Real spot;
        std::shared_ptr<YieldTermStructure> risk_free, dividend;
        std::shared_ptr<BlackVolTermStructure> volatility;
        const char* message;
    };
    const Date other = kToday - 7;
    const Case cases[] = {
        {"forward start", kToday + 10, true, 100.0, nullptr, nullptr, nullptr,
         "variance swap requires current spot start; forward/seasoned starts unsupported"},
        {"seasoned", kToday - 10, true, 100.0, nullptr, nullptr, nullptr,
         "variance swap requires current spot start; forward/seasoned starts unsupported"},
        {"no evaluation date", kToday, false, 100.0, nullptr, nullptr, nullptr,
         "variance swap requires current spot start; forward/seasoned starts unsupported"},
        {"risk-free elsewhere", kToday, true, 100.0, flat_curve(0.05, other), nullptr, nullptr,
         "variance swap start must match all market reference dates"},
        {"dividend elsewhere", kToday, true, 100.0, nullptr, flat_curve(0.0, other), nullptr,
         "variance swap start must match all market reference dates"},
        {"volatility elsewhere", kToday, true, 100.0, nullptr, nullptr, flat_vol(0.2, other),
         "variance swap start must match all market reference dates"},
        {"zero spot", kToday, true, 0.0, nullptr, nullptr, nullptr, "variance swap spot must be finite and positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BlackScholesMarket market(c.spot);
        if (c.risk_free) market.risk_free.link_to(c.risk_free);
        if (c.dividend) market.dividend.link_to(c.dividend);
        if (c.volatility) market.volatility.link_to(c.volatility);
        ReplicatingVarianceSwapEngine engine(market.process, kCalls, kPuts, 1.0);
        // Reaches the record directly because no instrument takes part here.
        auto* record = exact_record_cast<VarianceSwapArguments>(engine.arguments_mut());
        ASSERT_NE(record, nullptr);
        // The record is the engine's own VarianceSwapArguments, reached through
        // its base: laundered, GCC no longer takes the base for the whole
        // object and warns of writes past its end.
        VarianceSwapArguments* args = std::launder(record);
        args->position = Position::Long;
        args->strike = 0.04;
        args->notional = 1.0;
        args->start_date = c.start;
        args->maturity_date = kExpiry;
        // New settings for each row, so in the row without an evaluation date none is left over
        // from an earlier one.
        args->settings = Settings::make();
        if (c.set_evaluation_date) args->settings->set_evaluation_date(kToday);
        EXPECT_CORE_ERROR(engine.calculate(), c.message);
        const auto* results = exact_record_cast<VarianceSwapResults>(engine.results());
        ASSERT_NE(results, nullptr);
        // The refusal must leave no partial output, neither a value nor any strip weights.
        EXPECT_FALSE(results->npv.has_value());
        EXPECT_FALSE(results->variance.has_value());
        EXPECT_TRUE(results->option_weights.empty());
    }
}

TEST(ReplicatingVarianceSwapEngine, ValidatesTheSwapTermsFirst) {
    const BlackScholesMarket market;
    ReplicatingVarianceSwapEngine engine(market.process, kCalls, kPuts, 1.0);
    // The arguments were never filled, so this also shows that the missing position is reported
    // ahead of the other missing terms.
    EXPECT_CORE_ERROR(engine.calculate(), "variance swap position missing");
    // Both strikes are positive and decreasing, but the tail step of 1.0 takes the last one to 1 -
    // 1 = 0, and construction fails.
    EXPECT_CORE_ERROR(ReplicatingVarianceSwapEngine(market.process, kCalls, std::vector<Real>{100.0, 1.0}, 1.0),
                      "variance strip lower tail must be positive and decreasing");
}

TEST(ReplicatingVarianceSwapEngine, MarketChangesRevalueTheSwap) {
    const BlackScholesMarket market;
    const Swap s(market);
    const process_testing::Watch watch(s.swap->observable());
    // Calculates the swap once, so there is a finished result for the market change to invalidate.
    const Real before = s.swap->variance();
    market.volatility.link_to(flat_vol(0.3));
    // Relinking notifies once and recalculates nothing yet: the swap is merely marked as out of
    // date until its variance is asked for.
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(s.swap->is_calculated());
    // This call triggers the recalculation at 0.3² = 0.09, so the swap is up to date again before
    // the spot moves.
    EXPECT_NEAR(s.swap->variance(), 0.09, 1e-4);
    EXPECT_GT(s.swap->variance(), before);
    // The engine's per-calculation European engine leaves no registration behind.
    market.spot->set_value(101.0);
    EXPECT_EQ(watch.count(), 2);
}

}  // namespace replicating_variance_swap_engine_test
}  // namespace orvane
