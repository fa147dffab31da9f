/*
 * Tests the variance swap as an instrument, with scripted engines in place of a pricing model. A
 * test first fills the engine's `answer`, then asks the swap for a value; that request makes the
 * swap pass its terms to the engine, run it and check what comes back. Refused results therefore
 * show up as an error from whichever getter was called. The fixture shares one settings object
 * between test and swap, so moving the evaluation date there is enough to expire the swap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/instruments/instrument_results.hpp"
#include "core/instruments/variance_swap.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/settings.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace variance_swap_test {

// Hands back whatever results the test puts in `answer`.
class ScriptedVarianceEngine final : public GenericEngine<VarianceSwapArguments, VarianceSwapResults> {
public:
    // Counts calculations, so that a test can tell cached results from a second pricing.
    int runs = 0;
    VarianceSwapResults answer;
    // Copy of the terms as they stood when the engine ran, taken inside `calculate`.
    VarianceSwapArguments seen;

    void calculate() override {
        ++runs;
        seen = arguments_;
        results_ = answer;
    }
};

// Accepts the right arguments but returns the general results type, which has no variance. The
// finite value of 1.0 means that only the type of the results can be the reason for a refusal.
class PlainResultsEngine final : public GenericEngine<VarianceSwapArguments, InstrumentResults> {
public:
    void calculate() override { results_.npv = 1.0; }
};

const Date START(15, Month::May, 2024);
const Date MATURITY(15, Month::May, 2025);

struct Fixture {
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<VarianceSwap> swap;
    std::shared_ptr<ScriptedVarianceEngine> engine = std::make_shared<ScriptedVarianceEngine>();
    // Leaves a live swap, since the evaluation date is the start date, and an answer with just
    // value and variance. Standard error, sample count and option weights stay unset until a test
    // fills them in.
    Fixture() {
        settings->set_evaluation_date(START);
        swap = VarianceSwap::make(Position::Short, 0.04, 50000.0, START, MATURITY, settings);
        swap->set_pricing_engine(engine);
        engine->answer.npv = 120.0;
        engine->answer.variance = 0.0424;
    }
};

// Some rows break several rules at once to pin the order of the checks: strike, notional, dates,
// settings. The first row has a zero strike, a negative notional and equal dates, yet must report
// the strike. The fifth has equal dates and no settings, and must report the dates.
TEST(VarianceSwap, ConstructionValidatesInOrder) {
    const auto settings = Settings::make();
    struct Case {
        Real strike, notional;
        Date start, maturity;
        bool with_settings;
        const char* message;
    } cases[] = {
        {0.0, -1.0, START, START, true, "variance strike must be finite and positive"},
        {NAN, 1.0, START, MATURITY, true, "variance strike must be finite and positive"},
        {0.04, 0.0, START, START, true, "variance notional must be finite and positive"},
        {0.04, INFINITY, START, MATURITY, true, "variance notional must be finite and positive"},
        {0.04, 1.0, START, START, false, "variance swap requires valid start before maturity"},
        {0.04, 1.0, MATURITY, START, true, "variance swap requires valid start before maturity"},
        {0.04, 1.0, Date(), MATURITY, true, "variance swap requires valid start before maturity"},
        {0.04, 1.0, START, MATURITY, false, "variance swap settings missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR((void)VarianceSwap::make(Position::Long, c.strike, c.notional, c.start, c.maturity,
                                                   c.with_settings ? settings : nullptr),
                          c.message);
    }
    // the two checks that only a record can fail
    VarianceSwapArguments args;
    EXPECT_CORE_ERROR(args.validate(), "variance swap position missing");
    // Each error names the first gap, so the position must be filled before the dates are reached.
    // With only the start date set, the missing maturity is enough to fail.
    args.position = Position::Long;
    args.strike = 0.04;
    args.notional = 1.0;
    args.start_date = START;
    EXPECT_CORE_ERROR(args.validate(), "variance swap dates missing");
}

TEST(VarianceSwap, EngineSeesTheTermsAndReplicatingResultsAreAccepted) {
    Fixture f;
    const std::vector<VarianceOptionWeight> weights = {{OptionType::Call, 100.0, 1e-4}, {OptionType::Put, 95.0, 2e-4}};
    f.engine->answer.option_weights = weights;
    // Exact comparison is right here: the engine's numbers are handed through without arithmetic.
    EXPECT_EQ(f.swap->npv(), 120.0);
    EXPECT_EQ(f.swap->variance(), 0.0424);
    EXPECT_EQ(f.swap->option_weights(), weights);
    // A result the engine did not supply is an error when asked for, not a zero, while the other
    // results stay usable.
    EXPECT_CORE_ERROR((void)f.swap->variance_error(), "variance standard error not provided");
    EXPECT_CORE_ERROR((void)f.swap->samples(), "variance sample count not provided");
    EXPECT_EQ(f.engine->seen.position, Position::Short);
    EXPECT_EQ(f.engine->seen.strike, 0.04);
    EXPECT_EQ(f.engine->seen.notional, 50000.0);
    EXPECT_EQ(f.engine->seen.start_date, START);
    EXPECT_EQ(f.engine->seen.maturity_date, MATURITY);
    EXPECT_EQ(f.engine->seen.settings, f.settings);
    // One run serves all the getters above, including the two that threw.
    EXPECT_EQ(f.engine->runs, 1);
}

// Standard error and sample count are optional, but must come as a pair. The count must be at
// least two and the error finite and not negative; zero is allowed, as the row with two samples
// shows. An error estimate may be absent, but not NaN.
TEST(VarianceSwap, MonteCarloResultsNeedAConsistentSample) {
    struct Case {
        const char* what;
        std::optional<Real> error;
        std::optional<std::size_t> samples;
        std::optional<Real> error_estimate;
        bool accepted;
    } cases[] = {
        {"error and count", 0.001, 10000, 0.5, true},
        {"error without count", 0.001, std::nullopt, std::nullopt, false},
        {"count without error", std::nullopt, 100, std::nullopt, false},
        {"count of one", 0.0, 1, std::nullopt, false},
        {"count of two", 0.0, 2, std::nullopt, true},
        {"negative error", -0.001, 100, std::nullopt, false},
        {"infinite error", INFINITY, 100, std::nullopt, false},
        {"NaN error estimate", 0.001, 100, NAN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row keeps a refused calculation from affecting the next one.
        Fixture f;
        f.engine->answer.variance_error = c.error;
        f.engine->answer.samples = c.samples;
        f.engine->answer.error_estimate = c.error_estimate;
        if (c.accepted) {
            // Both optionals can be dereferenced because the accepted rows set both.
            EXPECT_EQ(f.swap->variance_error(), *c.error);
            EXPECT_EQ(f.swap->samples(), *c.samples);
        } else {
            // The variance itself is valid in these rows; asking for it still fails because bad
            // sampling figures spoil the whole set of results.
            EXPECT_CORE_ERROR((void)f.swap->variance(), "invalid variance sampling results");
            // After a refusal the swap must not count as calculated, or later getters would serve
            // results that failed the check.
            EXPECT_FALSE(f.swap->is_calculated());
        }
    }
}

// Each row spoils one of the two required numbers, by leaving it out or making it non-finite, and
// keeps the other valid. Value and variance are thus shown to be required separately.
TEST(VarianceSwap, ResultsWithoutAFiniteVarianceAndValueAreRefused) {
    struct Case {
        std::optional<Real> npv, variance;
    } cases[] = {{120.0, std::nullopt}, {120.0, NAN}, {std::nullopt, 0.04}, {INFINITY, 0.04}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        Fixture f;
        f.engine->answer.npv = c.npv;
        f.engine->answer.variance = c.variance;
        EXPECT_CORE_ERROR((void)f.swap->npv(), "invalid variance swap results");
    }
    Fixture f;
    f.swap->set_pricing_engine(std::make_shared<PlainResultsEngine>());
    EXPECT_CORE_ERROR((void)f.swap->npv(), "wrong variance swap results");
}

// The swap is first priced with a full set of results, so the errors after expiry prove that the
// old ones were cleared and not merely never filled in.
TEST(VarianceSwap, ExpiredSwapHasAValueButNoVariance) {
    Fixture f;
    f.engine->answer.variance_error = 0.01;
    f.engine->answer.samples = 50;
    f.engine->answer.option_weights = {{OptionType::Call, 100.0, 1.0}};
    (void)f.swap->variance();
    // One day past maturity. No recalculation is requested: the change of date alone must make the
    // cached results stale.
    f.settings->set_evaluation_date(MATURITY + 1);
    EXPECT_EQ(f.swap->npv(), 0.0);
    // Value and error estimate are a known zero after expiry, whereas the variance figures become
    // unavailable.
    EXPECT_EQ(f.swap->error_estimate(), 0.0);
    EXPECT_CORE_ERROR((void)f.swap->variance(), "variance not provided");
    EXPECT_CORE_ERROR((void)f.swap->variance_error(), "variance standard error not provided");
    EXPECT_CORE_ERROR((void)f.swap->samples(), "variance sample count not provided");
    EXPECT_CORE_ERROR((void)f.swap->option_weights(), "variance option weights not provided");
    // Still the single run from before expiry: the expired results are set without the engine.
    EXPECT_EQ(f.engine->runs, 1);
}

}  // namespace variance_swap_test
}  // namespace orvane
