/*
 * Checks that compact holiday rows, each a year and a text of days and ranges, expand at compile
 * time into single dates, and that those dates answer lookups. The rows are counted, expanded in
 * row order, and loaded into DatedHolidays, which is asked by year and day of the year. The
 * weekend rule is tested on dates of its own, apart from the rows.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/time/calendars/holiday_rows.hpp"

namespace orvane {
namespace holiday_rows_test {

// A month name covers the day items before it, so "7-11,14-15 Feb" gives seven dates, all in
// February.
constexpr std::array ROWS = std::to_array<HolidayRow>({
    {2004, "19-23,26-28 Jan"},
    {2005, "3 Jan; 7-11,14-15 Feb"},
    {2006, "28 Jan, 29 Apr, 30 Apr"},
    {2024, "29 Feb"},
});

TEST(HolidayRows, CountsRangesAndSingleDays) {
    static_assert(holiday_count(ROWS) == 8 + 1 + 7 + 3 + 1);
    // The count is a template argument, so the rows must be constexpr. WeekdaysOnly::No matters
    // here: 28 January, 29 April and 30 April 2006 fall on a weekend and are expected at indices
    // 16 to 18.
    constexpr auto dates = holiday_dates<holiday_count(ROWS)>(ROWS, WeekdaysOnly::No);
    const struct Case {
        std::size_t index;
        HolidayDate date;
    } cases[] = {
        {0, {19, 1, 2004}},  {4, {23, 1, 2004}}, {5, {26, 1, 2004}}, {7, {28, 1, 2004}},
        {8, {3, 1, 2005}},   {9, {7, 2, 2005}},  {15, {15, 2, 2005}}, {16, {28, 1, 2006}},
        {18, {30, 4, 2006}}, {19, {29, 2, 2024}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(dates[c.index].day, c.date.day) << c.index;
        EXPECT_EQ(dates[c.index].month, c.date.month) << c.index;
        EXPECT_EQ(dates[c.index].year, c.date.year) << c.index;
    }
}

TEST(HolidayRows, FeedDatedHolidays) {
    // Days of the year count from 1: 31 + 15 is 15 February, and 60 is 29 February in 2024 but 1
    // March in 2023.
    constexpr DatedHolidays holidays(holiday_dates<holiday_count(ROWS)>(ROWS, WeekdaysOnly::No));
    EXPECT_TRUE(holidays.contains(2004, 19));
    EXPECT_TRUE(holidays.contains(2004, 28));
    EXPECT_FALSE(holidays.contains(2004, 24));  // the weekend between the two ranges
    EXPECT_TRUE(holidays.contains(2005, 31 + 15));
    EXPECT_FALSE(holidays.contains(2005, 31 + 12));
    EXPECT_TRUE(holidays.contains(2024, 60));
    EXPECT_FALSE(holidays.contains(2023, 60));
}

// Saturday 30 December 1899 is serial 0; the rows' weekday test reads the
// weekend from the serial, so both ends of a week must come out right.
TEST(HolidayRows, WeekendTest) {
    const struct Case {
        HolidayDate date;
        bool weekend;
    } cases[] = {
        {{1, 1, 1901}, false},  {{5, 1, 1901}, true},   {{6, 1, 1901}, true},   {{9, 2, 2024}, false},
        {{10, 2, 2024}, true},  {{11, 2, 2024}, true},  {{12, 2, 2024}, false}, {{1, 3, 2100}, false},
        {{31, 12, 2199}, false}, {{28, 12, 2199}, true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(holiday_rows_detail::is_weekend_day(c.date), c.weekend)
            << c.date.day << "." << c.date.month << "." << c.date.year;
    }
}

}  // namespace holiday_rows_test
}  // namespace orvane
