/*
 * Checks a year-on-year inflation volatility surface that gives one volatility for all accepted
 * dates and strikes, so what varies is the time behind the total variance. A query date is moved
 * back by the observation lag and, for an index that is not interpolated, to the start of its
 * period; variance then accrues from the surface's base date. The tests follow this path through
 * the base date, the strike bounds, a live quote and a changed evaluation date, and check that
 * errors from the inputs reach the caller.
 */
#include "core/termstructures/volatility/inflation/constant_yoy_optionlet_volatility.hpp"

#include <gtest/gtest.h>

#include "core/quotes/simple_quote.hpp"
#include "tests/cpp/termstructures/volatility/inflation/yoy_volatility_test_market.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace constant_yoy_optionlet_volatility_test {

using namespace yoy_volatility_test;

TEST(ConstantYoYOptionletVolatility, TotalVarianceRunsFromTheBaseDate) {
    const YoYMarket m;
    // interpolated: base date 15 December 2023; one 30/360 year later, at a
    // fixing date three months after that
    const auto surface = constant(m, 0.10, true, thirty360());
    EXPECT_EQ(surface->base_date(), Date(15, Month::December, 2023));
    // 15 March 2025 less three months is 15 December 2024, one 30/360 year after the base date, so
    // the variance is 0.10 * 0.10 * 1 = 0.01. Time counted from the evaluation date would give a
    // smaller number.
    EXPECT_NEAR(surface->total_variance(Date(15, Month::March, 2025), THREE_MONTHS, 0.02), 0.01, 1e-15);
    EXPECT_EQ(surface->volatility(Date(15, Month::March, 2025), THREE_MONTHS, 0.02), 0.10);
    // the query's own lag moves the date, not the surface's
    EXPECT_NEAR(surface->total_variance(Date(15, Month::December, 2024), NO_LAG, 0.02), 0.01, 1e-15);
    // no maximum date: far dates are answered
    EXPECT_EQ(surface->volatility(Date(1, Month::January, 2150), THREE_MONTHS, 0.02), 0.10);
}

TEST(ConstantYoYOptionletVolatility, BaseDateBound) {
    const YoYMarket m;
    const auto interpolated = constant(m, 0.10, true);
    // a lag-adjusted date on the base date is accepted, with zero variance
    EXPECT_EQ(interpolated->total_variance(Date(15, Month::March, 2024), THREE_MONTHS, 0.02), 0.0);
    // One day earlier, the lagged date is 14 December 2023, one day before the base date, and the
    // query is refused.
    EXPECT_CORE_ERROR((void)interpolated->volatility(Date(14, Month::March, 2024), THREE_MONTHS, 0.02),
                      "date (2023-12-14) is before base date (2023-12-15)");
    // a monthly index reads the period start: base date 1 December 2023
    const auto monthly = constant(m, 0.10, false);
    EXPECT_EQ(monthly->base_date(), Date(1, Month::December, 2023));
    EXPECT_EQ(monthly->volatility(Date(1, Month::March, 2024), THREE_MONTHS, 0.02), 0.10);
    // 29 February 2024 less three months falls in November 2023, whose period start is a whole
    // month before the base date. One day's difference in the query therefore moves the date used
    // from 1 December to 1 November.
    EXPECT_CORE_ERROR((void)monthly->volatility(Date(29, Month::February, 2024), THREE_MONTHS, 0.02),
                      "date (2023-11-01) is before base date (2023-12-01)");
}

TEST(ConstantYoYOptionletVolatility, MonthlyIndexReadsThePeriodStart) {
    const YoYMarket m;
    const auto monthly = constant(m, 0.10, false);
    const auto interpolated = constant(m, 0.10, true);
    const Date early(3, Month::June, 2025);
    const Date late(27, Month::June, 2025);
    // Both dates fall in March 2025 after the lag and are read as 1 March, so the results must be
    // identical, not just close.
    EXPECT_EQ(monthly->total_variance(early, THREE_MONTHS, 0.02), monthly->total_variance(late, THREE_MONTHS, 0.02));
    // 1 December 2023 to 1 March 2025 in Actual/365 (Fixed)
    EXPECT_NEAR(monthly->total_variance(late, THREE_MONTHS, 0.02), 0.01 * 456.0 / 365.0, 1e-15);
    // Without the move to the period start, the lagged dates stay 3 and 27 March, and the 24 extra
    // days add variance.
    EXPECT_LT(interpolated->total_variance(early, THREE_MONTHS, 0.02),
              interpolated->total_variance(late, THREE_MONTHS, 0.02));
}

TEST(ConstantYoYOptionletVolatility, StrikeBounds) {
    const YoYMarket m;
    // The last two arguments are the lowest and highest strike. The date in the error below is 1
    // March 2025, the lagged period start, not the query date of 15 June.
    const auto surface = constant(m, 0.10, false, Actual365Fixed::make(), 0.0, 0.05);
    const Date d(15, Month::June, 2025);
    // the bounds are included
    EXPECT_EQ(surface->volatility(d, THREE_MONTHS, 0.0), 0.10);
    EXPECT_EQ(surface->volatility(d, THREE_MONTHS, 0.05), 0.10);
    EXPECT_CORE_ERROR((void)surface->volatility(d, THREE_MONTHS, 0.06),
                      "strike (0.06) is outside the curve domain [0,0.05] at date = 2025-03-01");
    // Extrapolation is switched on for the surface as a whole, not per query. Strikes outside the
    // bounds then get the same constant volatility, on either side.
    surface->enable_extrapolation();
    EXPECT_EQ(surface->volatility(d, THREE_MONTHS, 0.06), 0.10);
    EXPECT_EQ(surface->total_variance(d, THREE_MONTHS, -0.5), surface->total_variance(d, THREE_MONTHS, 0.02));
    // the base date still bounds an extrapolating surface
    EXPECT_CORE_ERROR((void)surface->volatility(Date(1, Month::January, 2024), THREE_MONTHS, 0.06),
                      "date (2023-10-01) is before base date (2023-12-01)");
}

TEST(ConstantYoYOptionletVolatility, LiveQuote) {
    const YoYMarket m;
    const auto quote = SimpleQuote::make(0.10);
    const auto surface = ConstantYoYOptionletVolatility::with_quote(
        Handle<Quote>(quote), 0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(),
        THREE_MONTHS, -1.0, 3.0, Frequency::Monthly, false, m.settings);
    auto counter = make_shared_cell<yoy_test::Counter>();
    surface->observable().register_observer(counter);
    const Date d(15, Month::June, 2025);
    EXPECT_EQ(surface->volatility(d, THREE_MONTHS, 0.02), 0.10);
    quote->set_value(0.12);
    // Building the surface and querying it notify nobody; the single count comes from the quote
    // change.
    EXPECT_EQ(counter->borrow()->count, 1);
    EXPECT_EQ(surface->volatility(d, THREE_MONTHS, 0.02), 0.12);
    // an unset quote's error passes through
    const auto unset = ConstantYoYOptionletVolatility::with_quote(
        Handle<Quote>(SimpleQuote::make()), 0, Target::make(), BusinessDayConvention::ModifiedFollowing,
        Actual365Fixed::make(), THREE_MONTHS, -1.0, 3.0, Frequency::Monthly, false, m.settings);
    // The surface was built without complaint: an unset quote matters only once a volatility is
    // asked for.
    EXPECT_THROW((void)unset->volatility(d, THREE_MONTHS, 0.02), CoreError);
    // the surface hears the evaluation date and follows it
    m.settings->set_evaluation_date(Date(15, Month::April, 2024));
    // The second notification comes from the evaluation date. The base date is derived again from
    // it: 15 April 2024 less three months is 15 January, read as 1 January.
    EXPECT_EQ(counter->borrow()->count, 2);
    EXPECT_EQ(surface->base_date(), Date(1, Month::January, 2024));
    // the default base level
    EXPECT_CORE_ERROR((void)surface->base_level(), "base volatility, for base_date(), not set");
}

TEST(ConstantYoYOptionletVolatility, ReferenceDateErrorsPassThrough) {
    const YoYMarket m;
    // Construction succeeds without an evaluation date, and the error waits until the base date is
    // needed. The moving cap/floor curve differs: it refuses at construction.
    const auto surface = ConstantYoYOptionletVolatility::make(
        0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(), THREE_MONTHS,
        Frequency::Monthly, 0.1, -1.0, 3.0, false, Settings::make());
    EXPECT_CORE_ERROR((void)surface->base_date(), "no evaluation date set: a moving term structure needs one");
    // The index is not interpolated, so the base date needs a period start, which a daily
    // frequency does not provide. Here too the error comes from the query and not from
    // construction.
    const auto odd = ConstantYoYOptionletVolatility::make(
        0, Target::make(), BusinessDayConvention::ModifiedFollowing, Actual365Fixed::make(), THREE_MONTHS,
        Frequency::Daily, 0.1, -1.0, 3.0, false, m.settings);
    EXPECT_CORE_ERROR((void)odd->base_date(), "frequency not handled: Daily");
}

}  // namespace constant_yoy_optionlet_volatility_test
}  // namespace orvane
