#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/instruments/exercise.hpp"
#include "core/instruments/instrument_results.hpp"
#include "core/instruments/one_asset_option.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/settings.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace one_asset_option_test {

// A Black engine on fixed market data that gives the value and a few greeks
// (no dividend rho) and counts its runs.
class TestBlackEngine final : public GenericEngine<OptionArguments, OneAssetOptionResults> {
public:
    // Counts calls to calculate(), which lets a test tell a cached read from a new valuation.
    int runs = 0;
    // These inputs do not depend on the evaluation date, so moving the date changes whether the
    // engine runs but not what it returns.
    Real spot = 100.0, forward = 102.0, std_dev = 0.2, discount = 0.97, maturity = 1.0;

    void calculate() override {
        ++runs;
        const BlackCalculator black =
            BlackCalculator::with_striked_payoff(*arguments_.payoff, forward, std_dev, discount);
        results_.npv = black.value();
        results_.delta = black.delta(spot);
        results_.gamma = black.gamma(spot);
        results_.vega = black.vega(maturity);
        // Theta, rho and dividend rho are left unset on purpose; the option must report them as
        // not provided instead of returning zero.
        results_.strike_sensitivity = black.strike_sensitivity();
    }
};

// An engine whose results carry no greeks.
class PlainResultsEngine final : public GenericEngine<OptionArguments, InstrumentResults> {
public:
    void calculate() override { results_.npv = 1.0; }
};

// Accepts anything in validate(), so that the mismatch of record type is the sole reason for the
// failure.
struct OtherArguments final : Arguments {
    void validate() const override {}
};
// Its results record is the kind the option wants but its arguments are not, the reverse of
// PlainResultsEngine.
class OtherArgumentsEngine final : public GenericEngine<OtherArguments, OneAssetOptionResults> {
public:
    void calculate() override {}
};

// A European call struck at 100 with one year to run. The members are initialised before the
// constructor body, which needs settings and payoff to make the option.
struct Fixture {
    std::shared_ptr<Settings> settings = Settings::make();
    std::shared_ptr<const PlainVanillaPayoff> payoff = std::make_shared<PlainVanillaPayoff>(OptionType::Call, 100.0);
    std::shared_ptr<OneAssetOption> option;
    Fixture() {
        settings->set_evaluation_date(Date(15, Month::May, 2024));
        option = OneAssetOption::make(payoff, std::make_shared<EuropeanExercise>(Date(15, Month::May, 2025)),
                                      settings);
    }
};

TEST(OneAssetOption, EnginePricesAndProvidesOnlyTheGreeksItComputes) {
    Fixture f;
    auto engine = std::make_shared<TestBlackEngine>();
    f.option->set_pricing_engine(engine);
    // Repeats the engine's market numbers and the fixture's strike, so the values can be compared
    // exactly and not within a tolerance.
    const BlackCalculator black(OptionType::Call, 100.0, 102.0, 0.2, 0.97);
    EXPECT_EQ(f.option->npv(), black.value());
    EXPECT_EQ(f.option->delta(), black.delta(100.0));
    EXPECT_EQ(f.option->gamma(), black.gamma(100.0));
    EXPECT_EQ(f.option->vega(), black.vega(1.0));
    EXPECT_EQ(f.option->stored_greeks().strike_sensitivity, black.strike_sensitivity());
    EXPECT_CORE_ERROR((void)f.option->dividend_rho(), "dividend rho not provided");
    EXPECT_CORE_ERROR((void)f.option->theta(), "theta not provided");
    EXPECT_CORE_ERROR((void)f.option->rho(), "rho not provided");
    // Four greeks, the NPV and three refused reads have cost one run: a missing greek is reported
    // from the stored results without trying the engine again.
    EXPECT_EQ(engine->runs, 1);
    // the evaluation date is an input
    f.settings->set_evaluation_date(Date(16, Month::May, 2024));
    // Changing the date only marks the results as stale. The next read does the work, which brings
    // the count to two.
    EXPECT_FALSE(f.option->is_calculated());
    (void)f.option->delta();
    EXPECT_EQ(engine->runs, 2);
}

TEST(OneAssetOption, ExpiredOptionIsWorthNothingWithoutAnEngineCall) {
    Fixture f;
    auto engine = std::make_shared<TestBlackEngine>();
    f.option->set_pricing_engine(engine);
    (void)f.option->npv();
    f.settings->set_evaluation_date(Date(15, Month::May, 2025));  // on the exercise date: occurred
    EXPECT_EQ(f.option->npv(), 0.0);
    EXPECT_EQ(f.option->error_estimate(), 0.0);
    // The single run is the one made while the option was alive; expiry is settled before the
    // engine is reached.
    EXPECT_EQ(engine->runs, 1);
    // The accessors are taken as member pointers so that each one is shown to return zero,
    // including those this engine never fills.
    for (auto greek : {&OneAssetOption::delta, &OneAssetOption::gamma, &OneAssetOption::theta,
                       &OneAssetOption::vega, &OneAssetOption::rho, &OneAssetOption::dividend_rho}) {
        EXPECT_EQ(((*f.option).*greek)(), 0.0);
    }
    // These fields are optionals, and an empty one would not equal 0.0. Expiry must therefore
    // store real zeros, not just clear the record.
    const OptionGreeks& g = f.option->stored_greeks();
    for (const auto& value : {g.itm_cash_probability, g.delta_forward, g.elasticity, g.theta_per_day,
                              g.strike_sensitivity}) {
        EXPECT_EQ(value, 0.0);
    }
    // still alive on its exercise date when reference-date events count
    f.settings->set_include_reference_date_events(true);
    // Forces a new valuation, so the check does not rest on the flag change itself discarding the
    // stored zero.
    f.option->recalculate();
    EXPECT_GT(f.option->npv(), 0.0);
}

TEST(OneAssetOption, ExpiredWithoutEngineAndWithoutEvaluationDate) {
    auto settings = Settings::make();
    auto option = OneAssetOption::make(std::make_shared<PlainVanillaPayoff>(OptionType::Put, 50.0),
                                       std::make_shared<EuropeanExercise>(Date(1, Month::March, 2024)), settings);
    // Expiry is tested before the engine, so the missing date is reported although no engine is
    // set either. Once the date is 2 March, a day past exercise, the option is worth zero and
    // still needs no engine.
    EXPECT_CORE_ERROR((void)option->npv(), "no evaluation date set: an event needs a reference date");
    settings->set_evaluation_date(Date(2, Month::March, 2024));
    EXPECT_EQ(option->npv(), 0.0);
    EXPECT_EQ(option->delta(), 0.0);
}

TEST(OneAssetOption, EngineRecordsOfTheWrongKindAreRefused) {
    Fixture f;
    f.option->set_pricing_engine(std::make_shared<PlainResultsEngine>());
    // The engine runs and sets an NPV, but a results record without greeks is refused as a whole,
    // even when the NPV is all that was asked for.
    EXPECT_CORE_ERROR((void)f.option->npv(), "no greeks returned from pricing engine");
    f.option->set_pricing_engine(std::make_shared<OtherArgumentsEngine>());
    EXPECT_CORE_ERROR((void)f.option->npv(), "wrong argument type");
    f.option->set_pricing_engine(nullptr);
    // Asking for a greek goes through the same calculation as the NPV, so it meets the same
    // missing engine.
    EXPECT_CORE_ERROR((void)f.option->delta(), "null pricing engine");
}

TEST(OptionArguments, ValidationNamesTheMissingTerm) {
    OptionArguments args;
    // The payoff is checked first, so an empty record names it and the exercise is named only once
    // the payoff is there.
    EXPECT_CORE_ERROR(args.validate(), "no payoff given");
    args.payoff = std::make_shared<PlainVanillaPayoff>(OptionType::Call, 1.0);
    EXPECT_CORE_ERROR(args.validate(), "no exercise given");
    args.exercise = std::make_shared<EuropeanExercise>(Date(1, Month::March, 2024));
    // Passes by not throwing.
    args.validate();
}

TEST(OneAssetOptionResults, ResetClearsEveryField) {
    OneAssetOptionResults r;
    r.npv = 1.0;
    r.delta = 0.5;
    r.strike_sensitivity = -0.4;
    r.set_additional("x", 1.0);
    // One call has to clear the valuation, the greeks and the additional results, or an engine
    // could hand on values from an earlier run.
    r.reset();
    EXPECT_FALSE(r.npv.has_value());
    EXPECT_FALSE(r.delta.has_value());
    EXPECT_FALSE(r.strike_sensitivity.has_value());
    EXPECT_TRUE(r.additional_results.empty());
    // The base view is the same object, not a copy.
    EXPECT_EQ(r.as_instrument_results(), &r);
}

TEST(OneAssetOptionResults, ANonFiniteGreekIsRefusedByName) {
    // Pairs each greek's field with the wording its error must use, so a swapped or skipped name
    // shows up.
    const std::pair<std::optional<Real> OptionGreeks::*, const char*> greeks[] = {
        {&OptionGreeks::delta, "delta"},
        {&OptionGreeks::gamma, "gamma"},
        {&OptionGreeks::theta, "theta"},
        {&OptionGreeks::vega, "vega"},
        {&OptionGreeks::rho, "rho"},
        {&OptionGreeks::dividend_rho, "dividend rho"},
        {&OptionGreeks::itm_cash_probability, "ITM cash probability"},
        {&OptionGreeks::delta_forward, "delta forward"},
        {&OptionGreeks::elasticity, "elasticity"},
        {&OptionGreeks::theta_per_day, "theta per day"},
        {&OptionGreeks::strike_sensitivity, "strike sensitivity"},
    };
    for (const auto& [greek, name] : greeks) {
        SCOPED_TRACE(name);
        OneAssetOptionResults r;
        // Very large but still finite, so it must pass: the check is for infinity and NaN, not for
        // size.
        r.npv = 6e307;
        r.require_finite();  // absent greeks pass
        r.*greek = -std::numeric_limits<Real>::infinity();
        EXPECT_CORE_ERROR(r.require_finite(), std::string("non-finite ") + name + ": -inf");
        // the valuation part is checked first
        r.npv = std::numeric_limits<Real>::quiet_NaN();
        // The greek is still infinite here, so the message proves which check comes first.
        EXPECT_CORE_ERROR(r.require_finite(), "non-finite NPV: NaN");
    }
}

}  // namespace one_asset_option_test
}  // namespace orvane
