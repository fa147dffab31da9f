/*
 * Exercises a calibration helper whose model value is set by hand and whose Black price is a
 * multiple of the volatility, so that expected errors can be worked out on paper. A quote feeds
 * the volatility; from it come the market value, kept until an input changes, and the error
 * against the model value in relative, price or implied volatility terms. The implied one searches
 * only when the model value lies between the prices at two end volatilities. Switches that make a
 * valuation fail show which message comes out and whether a later read tries again.
 */
#include "core/models/calibration_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/models/calibration_test_model.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::calibration_helper_test {

using calibration_test::TestHelper;
using calibration_test::TestModel;

struct Quoted {
    std::shared_ptr<SimpleQuote> quote;
    std::shared_ptr<TestHelper> helper;
};

// A helper whose model value is `model_value` and whose Black price is
// scale * volatility.
Quoted quoted(Real volatility, CalibrationErrorType type, Real model_value, Real scale = 1.0,
              VolatilityType volatility_type = VolatilityType::ShiftedLognormal) {
    auto quote = SimpleQuote::make(volatility);
    auto helper = std::make_shared<TestHelper>(TestModel::positive(1, 1.0), 1.0, Handle<Quote>(quote), type, scale,
                                               volatility_type);
    helper->fixed_model_value = model_value;
    return {quote, helper};
}

TEST(BlackCalibrationHelper, ErrorByType) {
    struct Case {
        const char* name;
        CalibrationErrorType type;
        Real volatility;
        Real model_value;
        Real expected;
    };
    // With scale 1 the Black price equals the volatility, so the market value is the quote itself.
    // The relative error is unsigned: |0.2 - 0.3| / 0.2 = 0.5. The implied error is the volatility
    // that reproduces the model value, less the quote. A model value beyond the prices at the ends
    // takes the nearer end: 0.0005 counts as 0.001 and 12.0 as 10.0.
    const Case cases[] = {
        {"relative", CalibrationErrorType::RelativePriceError, 0.2, 0.15, 0.25},
        {"relative, model above", CalibrationErrorType::RelativePriceError, 0.2, 0.3, 0.5},
        {"price", CalibrationErrorType::PriceError, 0.2, 0.15, 0.2 - 0.15},
        {"implied vol inside the bracket", CalibrationErrorType::ImpliedVolError, 0.2, 0.35, 0.35 - 0.2},
        {"implied vol below the bracket", CalibrationErrorType::ImpliedVolError, 0.2, 0.0005, 0.001 - 0.2},
        {"implied vol at the lower end", CalibrationErrorType::ImpliedVolError, 0.2, 0.001, 0.001 - 0.2},
        {"implied vol above the bracket", CalibrationErrorType::ImpliedVolError, 0.2, 12.0, 10.0 - 0.2},
        {"implied vol with a zero quote", CalibrationErrorType::ImpliedVolError, 0.0, 20.0, 10.0},
        {"negative zero quote", CalibrationErrorType::PriceError, -0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quoted q = quoted(c.volatility, c.type, c.model_value);
        EXPECT_NEAR(q.helper->calibration_error(), c.expected, 1e-12);
    }
}

TEST(BlackCalibrationHelper, ImpliedVolErrorOutsideTheBracketDoesNotSolve) {
    for (const Real model_value : {0.0005, 12.0}) {
        SCOPED_TRACE(model_value);
        const Quoted q = quoted(0.2, CalibrationErrorType::ImpliedVolError, model_value);
        (void)q.helper->calibration_error();
        EXPECT_EQ(q.helper->black_prices, 2);  // the two ends, no search
        // The model is valued once and that result is compared with both ends.
        EXPECT_EQ(q.helper->model_values, 1);
    }
    // 0.35 lies between the ends, so the search runs and prices further volatilities.
    const Quoted inside = quoted(0.2, CalibrationErrorType::ImpliedVolError, 0.35);
    (void)inside.helper->calibration_error();
    EXPECT_GT(inside.helper->black_prices, 3);
}

TEST(BlackCalibrationHelper, NormalHelpersUseTheNormalBracket) {
    // For normal volatilities the ends are 5e-5 and 0.5. A model value outside them needs no
    // search, so the results can be compared exactly.
    const Quoted below = quoted(0.01, CalibrationErrorType::ImpliedVolError, 1e-6, 1.0, VolatilityType::Normal);
    EXPECT_EQ(below.helper->calibration_error(), 5e-5 - 0.01);
    const Quoted above = quoted(0.01, CalibrationErrorType::ImpliedVolError, 0.6, 1.0, VolatilityType::Normal);
    EXPECT_EQ(above.helper->calibration_error(), 0.5 - 0.01);
}

// A value refused for its bounds still counts in a trial: the price error is 0.2 - (-0.05) = 0.25,
// the relative one 0.25 / 0.2 = 1.25, and the implied one takes the lower end 0.001, as -0.05 is
// below the price there.
TEST(BlackCalibrationHelper, ATrialErrorReadsAValueRefusedForItsBoundsAsTheEngineGaveIt) {
    struct Case {
        const char* name;
        CalibrationErrorType type;
        Real expected;
    };
    // quote 0.2 (the market value), refused model value -0.05
    const Case cases[] = {
        {"relative", CalibrationErrorType::RelativePriceError, 0.25 / 0.2},
        {"price", CalibrationErrorType::PriceError, 0.25},
        {"implied vol", CalibrationErrorType::ImpliedVolError, 0.001 - 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quoted q = quoted(0.2, c.type, 0.0);
        q.helper->refused_value = -0.05;
        EXPECT_NEAR(q.helper->trial_calibration_error(), c.expected, 1e-15);
        // read directly, the error still refuses
        EXPECT_ERROR_MESSAGE((void)q.helper->calibration_error(), "test value -0.05 refused");
        // any other failure fails the trial as well
        q.helper->fail_model = [] { return true; };
        EXPECT_ERROR_MESSAGE((void)q.helper->trial_calibration_error(), "test model value fails");
    }
}

TEST(BlackCalibrationHelper, UnusableQuotesAndResultsFail) {
    struct Case {
        const char* name;
        Real volatility;
        CalibrationErrorType type;
        Real model_value;
        const char* message;
    };
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    // -1e-12 is refused, yet -0.0 is accepted in the error table above, since it compares equal to
    // zero. With a zero market value the relative error divides by zero: 0.1 / 0 is infinite and 0
    // / 0 is NaN, and both are reported as non-finite.
    const Case cases[] = {
        {"tiny negative quote", -1e-12, CalibrationErrorType::PriceError, 0.1, "calibration volatility must be finite and non-negative"},
        {"NaN quote", nan, CalibrationErrorType::ImpliedVolError, 0.1, "calibration volatility must be finite and non-negative"},
        {"infinite quote", std::numeric_limits<Real>::infinity(), CalibrationErrorType::RelativePriceError, 0.1, "calibration volatility must be finite and non-negative"},
        {"zero market value", 0.0, CalibrationErrorType::RelativePriceError, 0.1, "non-finite calibration error"},
        {"zero market and model value", 0.0, CalibrationErrorType::RelativePriceError, 0.0, "non-finite calibration error"},
        {"NaN model value", 0.2, CalibrationErrorType::PriceError, nan, "non-finite calibration error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quoted q = quoted(c.volatility, c.type, c.model_value);
        EXPECT_CORE_ERROR((void)q.helper->calibration_error(), c.message);
    }
}

TEST(BlackCalibrationHelper, QuotedVolatilityOutsideTheBracketFailsTheSearch) {
    // the model value lies inside the bracket prices, the quote the search
    // starts from does not: the bracket's ends are excluded
    struct Case {
        Real volatility;
        VolatilityType type;
        Real model_value;
        const char* message;
    };
    // A zero quote fails here because a model value of 0.35 needs the search. The same quote with
    // a model value of 20.0 gives an error of 10.0 in the error table, since a value beyond the
    // upper end is settled without one. Quotes equal to an end, such as 10.0 or the normal 0.5,
    // are refused as well.
    const Case cases[] = {
        {0.0, VolatilityType::ShiftedLognormal, 0.35,
         "quoted volatility 0 is outside the range the helper can invert, strictly between 0.001 and 10"},
        {10.0, VolatilityType::ShiftedLognormal, 0.35,
         "quoted volatility 10 is outside the range the helper can invert, strictly between 0.001 and 10"},
        {0.5, VolatilityType::Normal, 0.1,
         "quoted volatility 0.5 is outside the range the helper can invert, strictly between 0.00005 and 0.5"},
    };
    for (const Case& c : cases) {
        const Quoted q = quoted(c.volatility, CalibrationErrorType::ImpliedVolError, c.model_value, 1.0, c.type);
        EXPECT_CORE_ERROR((void)q.helper->calibration_error(), c.message);
    }
    // just inside, the same model value is inverted
    const Quoted inside = quoted(9.0, CalibrationErrorType::ImpliedVolError, 0.35);
    EXPECT_NEAR(inside.helper->calibration_error(), 0.35 - 9.0, 1e-10);
}

TEST(BlackCalibrationHelper, ImpliedVolatilityInvertsTheBlackPrice) {
    const Quoted q = quoted(0.3, CalibrationErrorType::PriceError, 0.0, 2.0);
    // Scale 2 makes the price twice the volatility, so 0.9 is reached at 0.45, whatever the quote
    // of 0.3 says.
    EXPECT_NEAR(q.helper->implied_volatility(0.9, 0.001, 10.0), 0.45, 1e-12);
    // a Black price that fails ends the search with its reason and the volatility it failed at: the lower end is
    // valued first
    q.helper->fail_black = true;
    EXPECT_CORE_ERROR_IN((void)q.helper->implied_volatility(0.9, 0.001, 10.0), "core/models/calibration_helper.cpp",
                         "valuation at volatility 0.001 failed: test black price fails");
}

TEST(BlackCalibrationHelper, ImpliedVolErrorNamesAFailedValuationInsideItsSearch) {
    // the bracket's ends price, the quote the search starts from does not
    const Quoted q = quoted(0.2, CalibrationErrorType::ImpliedVolError, 0.35);
    // The ends 0.001 and 10 still price, while 0.2, the first trial between them, fails.
    q.helper->fail_black_at = [](Real volatility) { return volatility > 0.1 && volatility < 1.0; };
    EXPECT_CORE_ERROR_IN((void)q.helper->calibration_error(), "core/models/calibration_helper.cpp",
                         "valuation at volatility 0.2 failed: test black price fails at this volatility");
    // a quote the search cannot start from is refused before any trial inside the bracket is valued
    const Quoted outside = quoted(10.0, CalibrationErrorType::ImpliedVolError, 0.35);
    // The failing range also covers 0.35, the volatility a search would have to reach, so getting
    // the quote message shows that the starting point is checked first.
    outside.helper->fail_black_at = [](Real volatility) { return volatility > 0.1 && volatility < 1.0; };
    EXPECT_CORE_ERROR((void)outside.helper->calibration_error(),
                      "quoted volatility 10 is outside the range the helper can invert, strictly between 0.001 and 10");
}

TEST(BlackCalibrationHelper, MarketValueIsCachedUntilAnInputChanges) {
    const Quoted q = quoted(0.2, CalibrationErrorType::PriceError, 0.0, 3.0);
    EXPECT_NEAR(q.helper->market_value(), 0.6, 1e-15);
    EXPECT_NEAR(q.helper->market_value(), 0.6, 1e-15);
    EXPECT_EQ(q.helper->black_prices, 1);

    q.quote->set_value(0.25);
    // The new quote discards the stored value, so this read prices again: 3 * 0.25 = 0.75.
    EXPECT_EQ(q.helper->market_value(), 0.75);
    EXPECT_EQ(q.helper->black_prices, 2);

    // relinking the volatility handle invalidates it too
    auto quote = SimpleQuote::make(0.1);
    RelinkableHandle<Quote> handle(quote);
    TestHelper relinked(TestModel::positive(1, 1.0), 1.0, handle);
    EXPECT_EQ(relinked.market_value(), 0.1);
    handle.link_to(SimpleQuote::make(0.4));
    EXPECT_EQ(relinked.market_value(), 0.4);
}

TEST(BlackCalibrationHelper, FailedMarketValueIsRetriedAndFrozenValueKept) {
    const Quoted q = quoted(0.2, CalibrationErrorType::PriceError, 0.0);
    q.helper->fail_black = true;
    EXPECT_THROW((void)q.helper->market_value(), CoreError);
    EXPECT_TRUE(q.helper->base().lazy()->borrow()->failed());
    // Nothing notifies the helper of this switch. The next read tries again because a failed
    // calculation is not kept as a result, and its success clears the failed flag.
    q.helper->fail_black = false;
    EXPECT_EQ(q.helper->market_value(), 0.2);
    EXPECT_FALSE(q.helper->base().lazy()->borrow()->failed());

    // frozen before any value: the cached 0.0
    const Quoted frozen = quoted(0.2, CalibrationErrorType::PriceError, 0.0);
    // Freezing holds back even the first calculation, so the read returns the initial 0.0 and no
    // Black price is asked for.
    LazyObject::freeze(frozen.helper->base().lazy());
    EXPECT_EQ(frozen.helper->market_value(), 0.0);
    EXPECT_EQ(frozen.helper->black_prices, 0);
}

struct Counter final : Observer {
    void update() override { ++count; }
    int count = 0;
};

TEST(BlackCalibrationHelper, QuoteChangesReachTheHelpersObservers) {
    const Quoted q = quoted(0.2, CalibrationErrorType::PriceError, 0.0);
    const auto counter = make_shared_cell<Counter>();
    // The counter listens to the helper and not to the quote, so a change is counted only if the
    // helper passes it on.
    q.helper->base().observable()->register_observer(counter);
    q.quote->set_value(0.3);  // forwarded even before any market value was computed
    EXPECT_EQ(counter->borrow()->count, 1);
}

TEST(BlackCalibrationHelper, EngineIsReplacedWithoutInvalidating) {
    const Quoted q = quoted(0.2, CalibrationErrorType::PriceError, 0.0);
    (void)q.helper->market_value();
    // The market value has to be read first, or there would be no calculated state to keep.
    // Swapping the engine leaves that state as it is.
    q.helper->set_pricing_engine(nullptr);
    EXPECT_TRUE(q.helper->base().lazy()->borrow()->calculated());
}

}  // namespace orvane::calibration_helper_test
