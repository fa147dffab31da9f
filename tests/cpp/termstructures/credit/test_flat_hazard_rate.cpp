/*
 * Covers the default curve with one constant hazard rate, where survival over t is exp(-rate * t).
 * The rate is read from a quote through a handle at each query, so a changed quote or a relinked
 * handle takes effect without rebuilding the curve, and an unusable rate is reported by the query
 * and not by construction. The curve either has a fixed reference date or derives it from the
 * evaluation date in the settings, and it forwards changes to its observers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/patterns/handle.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/time/calendars/weekends_only.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/termstructures/term_structure_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace flat_hazard_rate_test {
namespace {

using termstructure_testing::Watch;

const Date REF(15, Month::March, 2024);
const Date LAST(31, Month::December, 2199);

TEST(FlatHazardRate, SurvivalIsExponentialInTheRate) {
    auto c = FlatHazardRate::with_rate(REF, Actual365Fixed::make(), 0.02);
    EXPECT_EQ(c->survival_probability(1.0), std::exp(-0.02));
    for (const Real t : {0.0, 0.25, 1.0, 7.5, 40.0}) {
        // The comparisons are exact, so the expected values use the same formulas as the curve,
        // including 1 - exp(...) for the default probability.
        EXPECT_EQ(c->survival_probability(t), std::exp(-0.02 * t)) << t;
        EXPECT_EQ(c->default_probability(t), 1.0 - std::exp(-0.02 * t)) << t;
        EXPECT_EQ(c->default_density(t), 0.02 * std::exp(-0.02 * t)) << t;
        EXPECT_EQ(c->hazard_rate(t), 0.02) << t;
    }
    // 29 February 2024 lies before the reference date, so this span is 365 days and t is exactly
    // 1.
    EXPECT_EQ(c->survival_probability_date(Date(15, Month::March, 2025)), std::exp(-0.02));
    EXPECT_EQ(c->reference_date(), REF);
    EXPECT_EQ(c->hazard_rate_value(), 0.02);
    EXPECT_EQ(c->jumps(), nullptr);
}

TEST(FlatHazardRate, ZeroRateNeverDefaults) {
    auto c = FlatHazardRate::with_rate(REF, Actual365Fixed::make(), 0.0);
    // 175 is close to the end of the curve, which covers just under 176 years from March 2024 to
    // the end of 2199.
    for (const Real t : {0.0, 1e-9, 1.0, 30.0, 175.0}) {
        EXPECT_EQ(c->survival_probability(t), 1.0) << t;
        EXPECT_EQ(c->default_probability(t), 0.0) << t;
        EXPECT_EQ(c->default_density(t), 0.0) << t;
        EXPECT_EQ(c->hazard_rate(t), 0.0) << t;
    }
    // 500 years lie beyond the last supported date, so this query needs the extrapolation
    // argument.
    EXPECT_EQ(c->survival_probability(500.0, true), 1.0);
}

TEST(FlatHazardRate, QuoteAndHandleChangesMoveTheCurve) {
    auto q = SimpleQuote::make(0.02);
    // The curve is built from this handle and must share its link, so that relinking here reaches
    // the curve.
    RelinkableHandle<Quote> handle(q);
    auto c = FlatHazardRate::make(REF, handle, Actual365Fixed::make());
    Watch watch(c->observable());
    EXPECT_EQ(c->survival_probability(1.0), std::exp(-0.02));
    q->set_value(0.05);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(c->survival_probability(1.0), std::exp(-0.05));
    EXPECT_EQ(c->hazard_rate(3.0), 0.05);
    // Relinking notifies once, like a value change, and the curve reads the new quote from then
    // on.
    handle.link_to(SimpleQuote::make(0.03));
    EXPECT_EQ(watch.count(), 2);
    EXPECT_EQ(c->survival_probability(1.0), std::exp(-0.03));
    q->set_value(0.04);  // no longer linked
    // The count stays at 2 because the curve stopped observing the old quote when the handle left
    // it.
    EXPECT_EQ(watch.count(), 2);
}

TEST(FlatHazardRate, UnusableQuotesFailAtTheQuery) {
    // An empty handle is accepted at construction, which allows a curve to be set up before its
    // quote exists.
    RelinkableHandle<Quote> handle;
    auto c = FlatHazardRate::make(REF, handle, Actual365Fixed::make());
    EXPECT_CORE_ERROR((void)c->survival_probability(1.0), "empty Handle cannot be dereferenced");
    // The handle is now filled, but its quote holds no value, so the error comes from the quote
    // and not from the handle.
    handle.link_to(SimpleQuote::make());
    EXPECT_CORE_ERROR((void)c->hazard_rate(1.0), "invalid SimpleQuote");
    EXPECT_CORE_ERROR((void)c->default_density(1.0), "invalid SimpleQuote");
    // A negative or non-finite rate is refused at the query: survival would
    // exceed 1 or be NaN. The quote is read each time, so a later valid
    // value answers again.
    auto quote = SimpleQuote::make(-0.01);
    handle.link_to(quote);
    EXPECT_CORE_ERROR((void)c->survival_probability(1.0), "hazard rate must be finite and nonnegative, not -0.01");
    EXPECT_CORE_ERROR((void)c->default_density(1.0), "hazard rate must be finite and nonnegative, not -0.01");
    quote->set_value(std::numeric_limits<Real>::quiet_NaN());
    EXPECT_CORE_ERROR((void)c->hazard_rate(1.0), "hazard rate must be finite and nonnegative, not NaN");
    quote->set_value(std::numeric_limits<Real>::infinity());
    EXPECT_CORE_ERROR((void)c->survival_probability(1.0), "hazard rate must be finite and nonnegative, not inf");
    // Zero is the lower edge of the accepted range, and the same curve answers again after the
    // refused values.
    quote->set_value(0.0);
    EXPECT_EQ(c->survival_probability(1.0), 1.0);
    // A rate passed as a plain number goes through the same check, again at the query and not in
    // with_rate().
    auto negative = FlatHazardRate::with_rate(REF, Actual365Fixed::make(), -0.01);
    EXPECT_CORE_ERROR((void)negative->survival_probability(1.0),
                      "hazard rate must be finite and nonnegative, not -0.01");
}

TEST(FlatHazardRate, MaximumDateIsTheLastSupportedDate) {
    // From 1 January to 31 December 2199 is 364 days, so the curve is shorter than a year and t =
    // 2 is out of range.
    const Date ref(1, Month::January, 2199);
    auto c = FlatHazardRate::with_rate(ref, Actual365Fixed::make(), 0.02);
    EXPECT_EQ(c->max_date(), LAST);
    EXPECT_EQ(c->max_time(), 364.0 / 365.0);
    EXPECT_CORE_ERROR((void)c->survival_probability(2.0), fmt("time (2) is past max curve time ({})", 364.0 / 365.0));
    EXPECT_EQ(c->survival_probability(2.0, true), std::exp(-0.04));

    auto settings = Settings::make();
    settings->set_evaluation_date(Date(7, Month::June, 2024));
    auto moving = FlatHazardRate::moving_with_rate(2, WeekendsOnly::make(), Actual365Fixed::make(), settings, 0.02);
    EXPECT_EQ(moving->max_date(), LAST);
    settings->set_evaluation_date(Date(10, Month::June, 2150));
    // The end of the curve does not depend on the evaluation date, even when that moves forward by
    // more than a century.
    EXPECT_EQ(moving->max_date(), LAST);
}

TEST(FlatHazardRate, MovingCurveFollowsTheEvaluationDate) {
    auto settings = Settings::make();
    auto q = SimpleQuote::make(0.02);
    auto c = FlatHazardRate::moving(2, WeekendsOnly::make(), Handle<Quote>(q), Actual365Fixed::make(), settings);
    // A moving curve can be built before an evaluation date exists; queries by time as well as by
    // date fail until one is set.
    EXPECT_CORE_ERROR((void)c->survival_probability(1.0), "no evaluation date set: a moving term structure needs one");
    EXPECT_CORE_ERROR((void)c->survival_probability_date(Date(1, Month::June, 2025)),
                      "no evaluation date set: a moving term structure needs one");
    Watch watch(c->observable());
    settings->set_evaluation_date(Date(7, Month::June, 2024));  // a Friday
    EXPECT_EQ(watch.count(), 1);
    // Two weekdays after Friday 7 June are Monday the 10th and Tuesday the 11th.
    EXPECT_EQ(c->reference_date(), Date(11, Month::June, 2024));
    EXPECT_EQ(c->settlement_days(), 2u);
    // The query date is 365 days after the new reference date, so t is 1 again. The same holds
    // after the next move, with both dates one day later.
    EXPECT_EQ(c->survival_probability_date(Date(11, Month::June, 2025)), std::exp(-0.02));
    settings->set_evaluation_date(Date(10, Month::June, 2024));
    EXPECT_EQ(c->reference_date(), Date(12, Month::June, 2024));
    EXPECT_EQ(c->survival_probability_date(Date(12, Month::June, 2025)), std::exp(-0.02));
    q->set_value(0.03);
    // The three notifications are the two evaluation date changes and this quote change.
    EXPECT_EQ(watch.count(), 3);
    EXPECT_EQ(c->survival_probability_date(Date(12, Month::June, 2025)), std::exp(-0.03));
}

TEST(FlatHazardRate, TheCurveOwnsItsQuoteObserver) {
    auto q = SimpleQuote::make(0.02);
    Handle<Quote> handle(q);
    {
        // The inner scope destroys the curve while the quote and the handle live on.
        auto c = FlatHazardRate::make(REF, handle, Actual365Fixed::make());
        EXPECT_EQ(handle.observable()->registration_count(), 1u);
    }
    // The registration does not keep the curve alive; the quote drops the dead entry when it next
    // notifies, so the count is read after this change.
    q->set_value(0.04);  // prunes the dead registration
    EXPECT_EQ(handle.observable()->registration_count(), 0u);
}

}  // namespace
}  // namespace flat_hazard_rate_test
}  // namespace orvane
