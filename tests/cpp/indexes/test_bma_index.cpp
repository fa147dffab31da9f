/*
 * Tests the weekly BMA index, whose fixings fall on Wednesday or, when that is a holiday, on the
 * next business day. The tests go from the Wednesday arithmetic to valid fixing dates, value and
 * maturity dates, then to forecasts and whole schedules built on them. Most expectations are
 * worked out by hand for January 2024 and for Christmas 2024, which falls on a Wednesday. Others
 * probe both ends of the date range, 1901 and 2199, where stepping a week can leave the supported
 * dates.
 */
#include "core/indexes/bma_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace bma_index_test {

// A Wednesday, so it is a valid fixing date as well as the start of the curve.
const Date reference(10, Month::January, 2024);

// Without a curve the index gets an empty handle. It can still answer date questions and read
// history, but a forecast fails.
std::shared_ptr<BMAIndex> bma(const std::shared_ptr<Settings>& settings, bool with_curve = true) {
    if (!with_curve) return BMAIndex::make(Handle<YieldTermStructure>(), settings);
    return BMAIndex::make(Handle<YieldTermStructure>(FlatForward::with_rate(
                              reference, 0.03, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual)),
                          settings);
}

// A Wednesday maps to itself; other days go back by one to six days. The 1901 row goes back from
// Tuesday 8 January to the 2nd, close to the first supported date.
TEST(BMAIndex, PreviousWednesday) {
    struct Case {
        Date date;
        Date expected;
    };
    const Case cases[] = {
        {Date(10, Month::January, 2024), Date(10, Month::January, 2024)},  // a Wednesday
        {Date(16, Month::January, 2024), Date(10, Month::January, 2024)},  // Tuesday: six days back
        {Date(14, Month::January, 2024), Date(10, Month::January, 2024)},  // Sunday: four days back
        {Date(13, Month::January, 2024), Date(10, Month::January, 2024)},  // Saturday
        {Date(11, Month::January, 2024), Date(10, Month::January, 2024)},  // Thursday
        {Date(8, Month::January, 1901), Date(2, Month::January, 1901)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(previous_wednesday(c.date), c.expected) << c.date.serial_number();
    }
}

TEST(BMAIndex, ConventionsAndName) {
    const auto index = bma(Settings::make());
    EXPECT_EQ(index->name(), "BMA1W Actual/Actual (ISDA)");
    EXPECT_EQ(index->family_name(), "BMA");
    EXPECT_EQ(index->fixing_days(), 1u);
    EXPECT_EQ(index->currency().code, "USD");
    EXPECT_EQ(index->fixing_calendar().name(), "US government bond market");
}

TEST(BMAIndex, WeeklyFixingDates) {
    const auto index = bma(Settings::make());
    // Christmas 2024 falls on a Wednesday: Thursday fixes that week.
    EXPECT_FALSE(index->valid_fixing_date(Date(25, Month::December, 2024)));
    // The 26th is valid only because the 25th is a holiday; in an ordinary week a Thursday is
    // refused, as the loop below checks.
    EXPECT_TRUE(index->valid_fixing_date(Date(26, Month::December, 2024)));
    EXPECT_FALSE(index->valid_fixing_date(Date(27, Month::December, 2024)));
    // An ordinary week: only Wednesday.
    EXPECT_TRUE(index->valid_fixing_date(Date(10, Month::January, 2024)));
    for (const Date d : {Date(9, Month::January, 2024), Date(11, Month::January, 2024),
                         Date(12, Month::January, 2024), Date(13, Month::January, 2024)})
        EXPECT_FALSE(index->valid_fixing_date(d)) << d.serial_number();
    // Outside the supported range nothing is valid.
    EXPECT_FALSE(index->valid_fixing_date(Date(2, Month::January, 1901)));
    EXPECT_FALSE(index->valid_fixing_date(Date()));
    // The 2nd is also a Wednesday but is refused, so the 9th is the first Wednesday of 1901 that
    // counts as a fixing date.
    EXPECT_TRUE(index->valid_fixing_date(Date(9, Month::January, 1901)));

    // An ordinary Wednesday fixing: valued Thursday, maturing the next Thursday.
    EXPECT_EQ(index->value_date(Date(10, Month::January, 2024)), Date(11, Month::January, 2024));
    EXPECT_EQ(index->maturity_date(Date(11, Month::January, 2024)), Date(18, Month::January, 2024));
    EXPECT_CORE_ERROR((void)index->value_date(Date(11, Month::January, 2024)),
                      "Date { serial_number: 45302 } is not a valid fixing date");
    // The Christmas-week fixing is valued Friday; its maturity is the next value date.
    EXPECT_EQ(index->value_date(Date(26, Month::December, 2024)), Date(27, Month::December, 2024));
    // The following Wednesday is New Year's Day, and the maturity is the Thursday after it. This
    // period therefore lasts six days instead of seven.
    EXPECT_EQ(index->maturity_date(Date(27, Month::December, 2024)), Date(2, Month::January, 2025));
}

TEST(BMAIndex, MaturityRange) {
    const auto index = bma(Settings::make());
    // The upper limit runs between 17 and 18 December 2199: the first is accepted and the second
    // refused.
    EXPECT_NO_THROW((void)index->maturity_date(Date(17, Month::December, 2199)));
    for (const Date d : {Date(18, Month::December, 2199), Date(31, Month::December, 2199), Date(7, Month::January, 1901)})
        EXPECT_CORE_ERROR((void)index->maturity_date(d), "BMA value date outside supported range");
}

TEST(BMAIndex, ForecastAndEmptyCurve) {
    const auto settings = Settings::make();
    settings->set_evaluation_date(reference);
    const auto index = bma(settings);
    // The year fraction divides by 366 because 2024 is a leap year, while the curve's own time
    // divides by 365. The growth exp(0.03 * 7 / 365) - 1 is therefore annualised with a different
    // day count from the one that discounts.
    const Real t = 7.0 / 366.0;  // 11 to 18 January 2024, Actual/Actual (ISDA)
    const Real expected = (std::exp(0.03 * 7.0 / 365.0) - 1.0) / t;
    EXPECT_NEAR(index->forecast_fixing(Date(10, Month::January, 2024)), expected, 1e-13);
    // The 17 January fixing runs from the 18th to the 25th. That is again seven days of 2024 on a
    // flat curve, so the same expected rate applies.
    EXPECT_NEAR(index->fixing(Date(17, Month::January, 2024)), expected, 1e-13);
    EXPECT_CORE_ERROR((void)index->forecast_fixing(Date(11, Month::January, 2024)),
                      "Date { serial_number: 45302 } is not a valid fixing date");
    // fixing() and forecast_fixing() each check the date and word the refusal differently.
    EXPECT_CORE_ERROR((void)index->fixing(Date(11, Month::January, 2024)),
                      "Fixing date Date { serial_number: 45302 } is not valid");

    const auto empty = bma(settings, false);
    // The empty curve is reported before the date is examined.
    EXPECT_CORE_ERROR((void)empty->forecast_fixing(Date(11, Month::January, 2024)), "BMA forecasting curve is empty");
    // The date is a valid Wednesday after the evaluation date, so fixing() has to forecast and
    // meets the empty curve.
    EXPECT_CORE_ERROR((void)empty->fixing(Date(17, Month::January, 2024)), "BMA forecasting curve is empty");
    // Past fixings come from the history under the index name.
    empty->add_fixing(Date(3, Month::January, 2024), 0.031);
    // 3 January lies before the evaluation date, so the stored figure is returned and the empty
    // curve is not consulted.
    EXPECT_EQ(empty->fixing(Date(3, Month::January, 2024)), 0.031);
    // Dates are also checked on the way in: 4 January 2024 is a Thursday in an ordinary week.
    EXPECT_CORE_ERROR(empty->add_fixing(Date(4, Month::January, 2024), 0.031),
                      "Date { serial_number: 45295 } is not a valid fixing date");
}

TEST(BMAIndex, FixingSchedule) {
    const auto index = bma(Settings::make());
    // Thursday to Tuesday: from the Wednesday before the start to the one on or before end + 7.
    const Schedule s = index->fixing_schedule(Date(11, Month::January, 2024), Date(23, Month::January, 2024));
    // The end, 23 January, plus 7 days is Tuesday the 30th, and the Wednesday on or before it is
    // the 24th.
    EXPECT_EQ(s.dates(), (std::vector<Date>{Date(10, Month::January, 2024), Date(17, Month::January, 2024),
                                            Date(24, Month::January, 2024)}));
    // A holiday Wednesday moves to Thursday.
    const Schedule christmas = index->fixing_schedule(Date(20, Month::December, 2024), Date(27, Month::December, 2024));
    // The end plus 7 days is 3 January 2025, whose previous Wednesday is New Year's Day, so the
    // last date rolls to the 2nd just as Christmas rolls to the 26th.
    EXPECT_EQ(christmas.dates(), (std::vector<Date>{Date(18, Month::December, 2024), Date(26, Month::December, 2024),
                                                    Date(2, Month::January, 2025)}));
    EXPECT_CORE_ERROR((void)index->fixing_schedule(Date(11, Month::January, 2024), Date(10, Month::January, 2024)),
                      "fixing schedule start is after end");
    EXPECT_CORE_ERROR((void)index->fixing_schedule(Date(7, Month::January, 1901), Date(10, Month::January, 1901)),
                      "fixing schedule outside supported dates");
    // 25 December 2199 plus 7 days would be 1 January 2200, past the last supported date. The 24th
    // still fits, as it reaches exactly 31 December.
    EXPECT_CORE_ERROR((void)index->fixing_schedule(Date(1, Month::December, 2199), Date(25, Month::December, 2199)),
                      "fixing schedule outside supported dates");
    // The widest schedule the range allows.
    const Schedule widest = index->fixing_schedule(Date(8, Month::January, 1901), Date(24, Month::December, 2199));
    // The schedule may begin on 2 January 1901 even though valid_fixing_date() refuses that day.
    EXPECT_EQ(widest.dates().front(), Date(2, Month::January, 1901));
    EXPECT_EQ(widest.dates().back(), Date(26, Month::December, 2199));  // Christmas Wednesday rolled
    EXPECT_EQ(widest.tenor(), Period(1, TimeUnit::Weeks));
    // There is one regularity flag for each period between neighbouring dates, hence one fewer
    // than the dates.
    EXPECT_EQ(widest.is_regular().size(), widest.size() - 1);
}

}  // namespace bma_index_test
}  // namespace orvane
