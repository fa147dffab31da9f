/*
 * Checks the cap/floor volatility term curve: which tenors and quotes it refuses, how it
 * interpolates, where its range ends and how it reacts to changed inputs. The helper fixed_curve
 * pins the reference date to the market's today, while Market::flat_curve builds a moving curve
 * whose reference date follows the shared Settings. Tests that change a quote or the evaluation
 * date query the same curve afterwards, so they cover recalculation as well as the first answer.
 * Each test builds its own Market, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/termstructures/volatility/capfloor/cap_floor_term_vol_curve.hpp"
#include "tests/cpp/cashflows/coupon_test_market.hpp"
#include "tests/cpp/termstructures/volatility/capfloor/cap_floor_vol_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cap_floor_term_vol_curve_test {

using namespace cap_floor_vol_test;
// NaN makes every ordered comparison false, so a plain "less than zero" test would let it through;
// the NaN quote case needs a real finiteness check.
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

// The quotes are created here and not returned, so a caller cannot change them later; tests that
// move a quote use flat_curve with its output argument. Lengths are not compared here, so a
// mismatch between tenors and values reaches the factory, as the second case below requires.
std::shared_ptr<CapFloorTermVolCurve> fixed_curve(const Market& m, std::vector<Period> tenors,
                                                  std::vector<Real> values) {
    std::vector<Handle<Quote>> handles;
    for (const Real v : values) handles.emplace_back(SimpleQuote::make(v));
    return CapFloorTermVolCurve::with_reference_date(m.today, Target::make(), BusinessDayConvention::Following,
                                                     std::move(tenors), std::move(handles), Actual365Fixed::make());
}

TEST(CapFloorTermVolCurve, ConstructionRefusesBadTenorsAndQuotes) {
    const Market m;
    struct Case {
        const char* label;
        std::vector<Period> tenors;
        std::vector<Real> values;
        const char* message;
    };
    // Ordering is judged across units. One year equals 12 months, so that pair is not strictly
    // increasing. One month may be shorter or longer than 30 days, so that pair has no certain
    // order and is refused with the same message.
    const Case cases[] = {
        {"one tenor", {years(1)}, {0.2}, "at least two matching option tenors and volatilities are required"},
        {"three tenors, two quotes", {years(1), years(2), years(3)}, {0.2, 0.2},
         "at least two matching option tenors and volatilities are required"},
        {"zero days", {years(1), Period(0, TimeUnit::Days)}, {0.2, 0.2}, "cap/floor tenor outside supported date range"},
        {"negative", {Period(-1, TimeUnit::Months), years(1)}, {0.2, 0.2},
         "cap/floor tenor outside supported date range"},
        {"301 years", {years(1), years(301)}, {0.2, 0.2}, "cap/floor tenor outside supported date range"},
        {"hours", {Period(5, TimeUnit::Hours), years(1)}, {0.2, 0.2},
         "cap/floor tenors must use days, weeks, months or years"},
        {"undecidable", {months(1), Period(30, TimeUnit::Days)}, {0.2, 0.2}, "option tenors must be strictly increasing"},
        {"equal", {years(1), months(12)}, {0.2, 0.2}, "option tenors must be strictly increasing"},
        {"decreasing", {years(2), years(1)}, {0.2, 0.2}, "option tenors must be strictly increasing"},
        {"negative quote", {years(1), years(2)}, {0.2, -0.01}, "cap/floor volatility must be finite and nonnegative"},
        {"NaN quote", {years(1), years(2)}, {NaN, 0.2}, "cap/floor volatility must be finite and nonnegative"},
        {"infinite quote", {years(1), years(2)}, {0.2, std::numeric_limits<Real>::infinity()},
         "cap/floor volatility must be finite and nonnegative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_CORE_ERROR((void)fixed_curve(m, c.tenors, c.values), c.message);
    }
    // Zero is a volatility; 300 years passes the tenor limits, and the date
    // it reaches past 2199 is an error, not a fault.
    EXPECT_NO_THROW((void)fixed_curve(m, {years(1), years(2)}, {0.0, 0.0}));
    // Two conditions on one message are needed, hence the explicit catch: the error must not be
    // the tenor limit's, and it must name 2324, which is 2024 plus 300 years.
    try {
        (void)fixed_curve(m, {years(1), years(300)}, {0.2, 0.2});
        ADD_FAILURE() << "expected a CoreError";
    } catch (const CoreError& e) {
        EXPECT_NE(e.message(), "cap/floor tenor outside supported date range");
        EXPECT_NE(e.message().find("2324"), std::string::npos) << e.message();
    }
    // An unset quote fails with its own error.
    EXPECT_CORE_ERROR((void)CapFloorTermVolCurve::with_reference_date(
                          m.today, Target::make(), BusinessDayConvention::Following, {years(1), years(2)},
                          {Handle<Quote>(SimpleQuote::make()), Handle<Quote>(SimpleQuote::make(0.2))},
                          Actual365Fixed::make()),
                      "invalid SimpleQuote");
    // A moving curve needs its evaluation date at construction.
    const auto undated = Settings::make();
    // Tenors and quotes are valid here, so the missing evaluation date is the one cause left for
    // the error.
    EXPECT_CORE_ERROR(
        (void)CapFloorTermVolCurve::moving(0, Target::make(), BusinessDayConvention::Following, {years(1), years(2)},
                                           {Handle<Quote>(SimpleQuote::make(0.2)), Handle<Quote>(SimpleQuote::make(0.2))},
                                           Actual365Fixed::make(), undated),
        "no evaluation date set: a moving term structure needs one");
}

TEST(CapFloorTermVolCurve, FlatQuotesAnswerTheQuoteEverywhere) {
    const Market m;
    const auto curve = m.flat_curve({years(1), years(2), years(5)}, 0.2);
    // No extrapolation is requested. The first option time is 366/365, about 1.0027, so the first
    // three times lie before it and must still be answered; 4.9 stays below the last one, 1827/365
    // or about 5.005.
    for (const Real t : {0.0, 0.3, 1.0, 2.7, 4.9}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(curve->volatility_time(t, 0.05), 0.2, 1e-15);
    }
    EXPECT_NEAR(curve->volatility_time(12.0, 0.05, true), 0.2, 1e-15);
    // The extrapolation flag opens the range past the last tenor but not before time zero.
    EXPECT_CORE_ERROR((void)curve->volatility_time(-0.5, 0.05, true), "negative time (-0.5) given");
    EXPECT_EQ(curve->min_strike(), -MAX_REAL);
    EXPECT_EQ(curve->max_strike(), MAX_REAL);
}

TEST(CapFloorTermVolCurve, TwoQuotesAreLinearAndAChangedQuoteIsUsedAtOnce) {
    const Market m;
    std::vector<std::shared_ptr<SimpleQuote>> quotes;
    const auto curve = m.flat_curve({years(1), years(2)}, 0.2, &quotes);
    // Changed after construction and before the first query, so the curve must read the live quote
    // and not a value stored when it was built.
    quotes[1]->set_value(0.3);
    const std::vector<Real> t = curve->option_times();
    const DayCounter dc = Actual365Fixed::make();
    EXPECT_EQ(t[0], dc.year_fraction(m.today, Target::make().advance_by_period(
                                                  m.today, years(1), BusinessDayConvention::Following, false)));
    // Natural spline through two points: the straight line.
    EXPECT_NEAR(curve->volatility_time(0.5 * (t[0] + t[1]), 0.0), 0.25, 1e-15);
    EXPECT_NEAR(curve->volatility_tenor(years(1), 0.0), 0.2, 1e-15);

    const auto counter = make_shared_cell<coupon_test::Counter>();
    curve->observable().register_observer(counter);
    quotes[0]->set_value(0.25);
    // One quote change must reach the observer exactly once. The earlier change to the other quote
    // came before registration and is not counted.
    EXPECT_EQ(counter->borrow()->count, 1);
    EXPECT_NEAR(curve->volatility_tenor(years(1), 0.0), 0.25, 1e-15);
}

TEST(CapFloorTermVolCurve, LastTenorIsTheMaximumDate) {
    const Market m;
    const auto curve = fixed_curve(m, {years(1), years(2)}, {0.2, 0.2});
    // 10 January 2026 is a Saturday, so Following moves the two-year date to Monday 12 January.
    // The last valid date is this adjusted one, and the day after it needs the extrapolation flag.
    const Date last = Target::make().advance_by_period(m.today, years(2), BusinessDayConvention::Following, false);
    EXPECT_EQ(curve->max_date(), last);
    EXPECT_NEAR(curve->volatility_tenor(years(2), 0.0), 0.2, 1e-15);
    EXPECT_CORE_ERROR((void)curve->volatility_date(last + 1, 0.0),
                      "date (2026-01-13) is past max curve date (2026-01-12)");
    EXPECT_NEAR(curve->volatility_date(last + 1, 0.0, true), 0.2, 1e-15);
}

TEST(CapFloorTermVolCurve, MovingCurveFollowsTheEvaluationDate) {
    const Market m;
    const auto curve = m.flat_curve({years(1), years(2)}, 0.2);
    const Date before = curve->max_date();
    // The Market is const, but its shared pointer leads to a Settings object that can still be
    // changed, and the curve holds on to the same object.
    m.settings->set_evaluation_date(Date(10, Month::July, 2024));
    EXPECT_EQ(curve->reference_date(), Date(10, Month::July, 2024));
    EXPECT_GT(curve->max_date(), before);
}

}  // namespace cap_floor_term_vol_curve_test
}  // namespace orvane
