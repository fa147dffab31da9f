/*
 * Checks the helper that turns a volatility quote into an option to calibrate against: its expiry,
 * its discounted strike and spot, the choice of call or put, and its market and model values.
 * Terms are worked out when asked for, from the current curves, spot and settings, so a bad date
 * or an empty curve surfaces then. Market values follow changes in the inputs, and an expired
 * helper refuses to price until the evaluation date moves back.
 */
#include "core/models/equity/heston_model_helper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/time/calendars/target.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "tests/cpp/models/equity/heston_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::heston_model_helper_test {

using equity_test::Market;
using equity_test::TestBlackEngine;

std::shared_ptr<HestonModelHelper> helper(const Market& m, Real strike, Real volatility = 0.2,
                                          CalibrationErrorType type = CalibrationErrorType::ImpliedVolError,
                                          Period maturity = Period(1, TimeUnit::Years)) {
    return HestonModelHelper::with_spot_handle(maturity, Target::make(), m.s0, make_quote_handle(volatility),
                                               m.risk_free, m.dividend, type, strike, m.settings);
}

TEST(HestonModelHelper, TermsTakeTheOutOfTheMoneySide) {
    const Market m;
    struct Case {
        Real strike;
        OptionType type;
    };
    const Case cases[] = {{90.0, OptionType::Put}, {130.0, OptionType::Call}, {100.0, OptionType::Put}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strike);
        const auto terms = helper(m, c.strike)->terms();
        EXPECT_EQ(terms.expiry, Date(15, Month::May, 2025));
        EXPECT_NEAR(terms.tau, 1.0, 1e-15);
        EXPECT_NEAR(terms.discounted_strike, c.strike * std::exp(-0.03), 1e-12);
        EXPECT_NEAR(terms.discounted_spot, 100.0 * std::exp(-0.01), 1e-12);
        EXPECT_EQ(terms.type, c.type);
    }
}

TEST(HestonModelHelper, EqualDiscountedStrikeAndSpotPriceACall) {
    // Equal rates make both discounted values 100 * exp(-0.02), about 98.02, so the tie is exact
    // and must go to the call.
    const Market m(Date(15, Month::May, 2024), 0.02, 0.02);
    const auto h = helper(m, 100.0);
    const auto terms = h->terms();
    EXPECT_EQ(terms.discounted_strike, terms.discounted_spot);
    EXPECT_EQ(terms.type, OptionType::Call);
    // at the money forward: 2 N(s/2) - 1 of the discounted spot
    const Real s = 0.2 * std::sqrt(terms.tau);
    // 2 N(x) - 1 equals erf(x / sqrt(2)), and here x is s / 2. For s = 0.2 the factor is about
    // 0.0797, giving a price near 7.81.
    EXPECT_NEAR(h->black_price(0.2), terms.discounted_spot * std::erf(s / (2.0 * std::sqrt(2.0))), 1e-10);
}

TEST(HestonModelHelper, ExpiryRollsToTheFollowingBusinessDay) {
    const Market m(Date(25, Month::December, 2023));
    // 25 and 26 December 2024 are TARGET holidays
    EXPECT_EQ(helper(m, 100.0)->terms().expiry, Date(27, Month::December, 2024));
}

TEST(HestonModelHelper, ExpiryBeyondTheSupportedDatesIsAnError) {
    const Market m(Date(1, Month::June, 2199));
    // Construction succeeds; the date is computed on the first request for terms, and
    // calibration_error reports the same failure.
    const auto h = helper(m, 100.0);
    EXPECT_CORE_ERROR((void)h->terms(), "invalid heston model helper expiry date");
    EXPECT_CORE_ERROR((void)h->calibration_error(), "invalid heston model helper expiry date");
}

TEST(HestonModelHelper, ModelValueNeedsAnEngineOnlyAfterTheTerms) {
    Market m;
    const auto h = helper(m, 100.0);
    EXPECT_CORE_ERROR((void)h->model_value(), "no model pricing engine set on the heston model helper");
    // There is still no engine, yet the error is now about the empty curve: the terms are worked
    // out before the engine is looked for.
    m.risk_free.link_to(nullptr);
    EXPECT_CORE_ERROR((void)h->model_value(), "empty Handle cannot be dereferenced");
    EXPECT_CORE_ERROR((void)h->black_price(0.2), "empty Handle cannot be dereferenced");
}

TEST(HestonModelHelper, ModelValueComesFromTheInstalledEngine) {
    const Market m;
    for (const Real strike : {80.0, 100.0, 125.0}) {
        SCOPED_TRACE(strike);
        const auto h = helper(m, strike, 0.2);
        auto engine = std::make_shared<TestBlackEngine>(m, 0.25);
        h->set_pricing_engine(engine);
        // the engine at 25% prices what the Black formula gives at 25%
        EXPECT_NEAR(h->model_value(), h->black_price(0.25), 1e-10);
        // The error is model volatility less quoted volatility, 0.25 - 0.20 = 0.05, and does not
        // depend on the strike.
        EXPECT_NEAR(h->calibration_error(), 0.05, 1e-10);
        // One run comes from model_value and one from calibration_error; black_price does not go
        // through the engine.
        EXPECT_EQ(engine->runs, 2);  // a fresh option on every call
    }
}

// Strike 110 stays a call throughout, so the prices can be compared. At 3% it discounts to 106.75,
// above the discounted spot of 103.95 after the first change and 99.88 after the second. At 6% it
// falls to 103.59, still above the spot.
TEST(HestonModelHelper, MarketInputsInvalidateTheMarketValue) {
    Market m;
    const auto h = helper(m, 110.0, 0.2, CalibrationErrorType::PriceError);
    const Real before = h->market_value();
    m.spot->set_value(105.0);
    const Real after_spot = h->market_value();
    EXPECT_GT(after_spot, before);  // a call gains with the spot
    m.dividend.link_to(equity_test::flat(m.today, 0.05));
    const Real after_dividend = h->market_value();
    EXPECT_LT(after_dividend, after_spot);
    m.risk_free.link_to(equity_test::flat(m.today, 0.06));
    EXPECT_NE(h->market_value(), after_dividend);
}

TEST(HestonModelHelper, PlainSpotIsWrappedInItsOwnQuote) {
    const Market m;
    const auto h = HestonModelHelper::make(Period(6, TimeUnit::Months), NullCalendar::make(), 50.0, 55.0,
                                           make_quote_handle(0.3), m.risk_free, m.dividend,
                                           CalibrationErrorType::RelativePriceError, m.settings);
    EXPECT_EQ(h->spot().current_link()->value(), 50.0);
    // Half a year at 3% and 1% leaves the strike near 54.2 and the spot near 49.8, hence a call.
    EXPECT_EQ(h->terms().type, OptionType::Call);
    EXPECT_EQ(h->strike(), 55.0);
}

// One helper for each of three error types, since each may reach the expiry check by a different
// path. The curves keep their own reference date, so moving the evaluation date changes the expiry
// verdict and not the time to expiry.
TEST(HestonModelHelper, AnExpiredHelperPricesNothing) {
    // the one-year option expires on 15 May 2025; the curves stay on 15 May 2024
    Market m;
    const auto types = {CalibrationErrorType::RelativePriceError, CalibrationErrorType::PriceError,
                        CalibrationErrorType::ImpliedVolError};
    std::vector<std::shared_ptr<HestonModelHelper>> helpers;
    for (const CalibrationErrorType type : types) {
        const auto h = helper(m, 100.0, 0.2, type);
        h->set_pricing_engine(std::make_shared<TestBlackEngine>(m, 0.25));
        (void)h->market_value();  // kept from here on
        helpers.push_back(h);
    }
    // Checks that the helpers both produce an error value and pass the explicit expiry check.
    const auto usable = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const auto& h : helpers) {
            EXPECT_TRUE(std::isfinite(h->calibration_error()));
            EXPECT_NO_THROW(h->require_unexpired());
        }
    };
    m.settings->set_evaluation_date(Date(14, Month::May, 2025));
    usable("the day before the expiry date");

    // Sets the date and the flag on the shared settings, then asks for the result in five ways.
    // The value stored earlier must not be handed out either, so the expiry check has to come
    // before any reuse.
    const auto refused = [&](Date today, bool include_reference_date_events, const char* message) {
        SCOPED_TRACE(message);
        SCOPED_TRACE(include_reference_date_events);
        m.settings->set_evaluation_date(today);
        m.settings->set_include_reference_date_events(include_reference_date_events);
        for (const auto& h : helpers) {
            EXPECT_CORE_ERROR((void)h->calibration_error(), message);
            EXPECT_CORE_ERROR((void)h->market_value(), message);  // the kept value too
            EXPECT_CORE_ERROR((void)h->black_price(0.2), message);
            EXPECT_CORE_ERROR((void)h->model_value(), message);
            EXPECT_CORE_ERROR(h->require_unexpired(), message);
        }
    };
    // on its expiry date the option has no time value left, whether or not
    // events on the reference date count as still to come
    for (const bool include : {false, true}) {
        refused(Date(15, Month::May, 2025), include,
                "calibration helper expired on 2025-05-15 (evaluation date 2025-05-15)");
        refused(Date(16, Month::May, 2025), include,
                "calibration helper expired on 2025-05-15 (evaluation date 2025-05-16)");
    }
    // the terms themselves stay readable
    EXPECT_EQ(helpers[0]->terms().expiry, Date(15, Month::May, 2025));

    // nothing is kept: back before the expiry the helpers price again
    m.settings->set_include_reference_date_events(false);
    m.settings->set_evaluation_date(Date(14, Month::May, 2025));
    // The refusals left no lasting mark on the helpers: expiry is judged afresh from the current
    // evaluation date.
    usable("back before the expiry date");
}

}  // namespace orvane::heston_model_helper_test
