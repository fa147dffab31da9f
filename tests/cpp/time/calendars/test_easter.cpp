/*
 * Checks the Western and Orthodox Easter Monday lookups, which return a day of the year rather
 * than a date. A helper turns that number into a Date, so results can be compared with known
 * Easter Sundays and tested for weekday, range and distance from each other over the whole span of
 * 1901 to 2199. Years just outside that span must end in a fatal error.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/time/calendars/easter.hpp"
#include "core/time/date.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {

namespace easter_test_detail {

// The date of a day of the year.
inline Date on_day_of_year(std::int32_t year, std::int32_t day_of_year) {
    // Day 1 is 1 January itself, hence the minus one. For 2024, day 92 gives 1 January plus 91
    // days, which is 1 April in a leap year.
    return Date(1, Month::January, year) + (day_of_year - 1);
}

}  // namespace easter_test_detail

namespace {

using easter_test_detail::on_day_of_year;

// Published Easter Sundays (Western and Orthodox, in Gregorian dates).
TEST(Easter, MatchesPublishedEasterSundays) {
    // The table holds Sundays while the lookups give Mondays, so the comparison adds one day. The
    // rows include years when both feasts coincide, such as 2010, and years when they are far
    // apart, such as 2024 with five weeks between them.
    struct Case {
        std::int32_t year;
        Date western_sunday;
        Date orthodox_sunday;
    } cases[] = {
        {1913, Date(23, Month::March, 1913), Date(27, Month::April, 1913)},
        {1943, Date(25, Month::April, 1943), Date(25, Month::April, 1943)},
        {2000, Date(23, Month::April, 2000), Date(30, Month::April, 2000)},
        {2008, Date(23, Month::March, 2008), Date(27, Month::April, 2008)},
        {2010, Date(4, Month::April, 2010), Date(4, Month::April, 2010)},
        {2019, Date(21, Month::April, 2019), Date(28, Month::April, 2019)},
        {2021, Date(4, Month::April, 2021), Date(2, Month::May, 2021)},
        {2023, Date(9, Month::April, 2023), Date(16, Month::April, 2023)},
        {2024, Date(31, Month::March, 2024), Date(5, Month::May, 2024)},
        {2025, Date(20, Month::April, 2025), Date(20, Month::April, 2025)},
        {2038, Date(25, Month::April, 2038), Date(25, Month::April, 2038)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(on_day_of_year(c.year, easter_monday(c.year)), c.western_sunday + 1);
        EXPECT_EQ(on_day_of_year(c.year, orthodox_easter_monday(c.year)), c.orthodox_sunday + 1);
    }
}

TEST(Easter, SampleDaysOfYear) {
    EXPECT_EQ(easter_monday(2024), 92);
    EXPECT_EQ(easter_monday(2025), 111);
    EXPECT_EQ(easter_monday(2026), 96);
    EXPECT_EQ(orthodox_easter_monday(2024), 127);
    EXPECT_EQ(orthodox_easter_monday(2025), 111);
}

// Every entry is a Monday in the feast's window; Orthodox Easter never comes
// first and differs from the Western one by whole weeks (0, 1, 4 or 5).
TEST(Easter, EveryYearIsAMondayInsideTheWindow) {
    for (std::int32_t y = 1901; y <= 2199; ++y) {
        SCOPED_TRACE(y);
        const Date western = on_day_of_year(y, easter_monday(y));
        const Date orthodox = on_day_of_year(y, orthodox_easter_monday(y));
        EXPECT_EQ(western.weekday(), Weekday::Monday);
        EXPECT_EQ(orthodox.weekday(), Weekday::Monday);
        // Easter Sunday lies between 22 March and 25 April, so its Monday lies one day later at
        // both ends.
        EXPECT_GE(western, Date(23, Month::March, y));
        EXPECT_LE(western, Date(26, Month::April, y));
        // Integer division drops the remainder, so 10 days would pass as one week; the separate
        // check of the remainder rules that out. A negative gap fails one of the two checks: -7
        // gives -1 week, and -3 leaves a remainder of -3.
        const std::int32_t weeks_apart = (orthodox - western) / 7;
        EXPECT_EQ((orthodox - western) % 7, 0);
        EXPECT_TRUE(weeks_apart == 0 || weeks_apart == 1 || weeks_apart == 4 || weeks_apart == 5) << weeks_apart;
    }
}

// One lookup is tried just below the table and the other just above it, and the message must name
// the year asked for.
TEST(Easter, YearsOutsideTheTableAreFatal) {
    EXPECT_FATAL((void)easter_monday(1900), "no Easter date for year 1900: the table covers [1901,2199]");
    EXPECT_FATAL((void)orthodox_easter_monday(2200), "no Easter date for year 2200: the table covers [1901,2199]");
}

}  // namespace
}  // namespace orvane
