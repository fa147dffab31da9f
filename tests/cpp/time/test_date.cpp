/*
 * Tests Date, a day serial from 367 (1 January 1901) to 109574 (31 December 2199), with 0 as the
 * null date. Fixed rows tie serials to known calendar facts, and a walk over the whole range then
 * checks that fields and serials agree from one day to the next. Later tests build on this for
 * stepping by periods, weekday searches and display. The final two pin the exact error texts,
 * which show whether the range check or the constructor refused a value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/time/time_unit.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using M = Month;
using W = Weekday;
using U = TimeUnit;

// The rows sit around leap days and the ends of the range. 1 March is day 61 in 1904 but day 60 in
// 2100, which is not a leap year.
TEST(Date, KnownSerialsFieldsAndWeekdays) {
    struct Case {
        std::int32_t day;
        Month month;
        std::int32_t year;
        std::int32_t serial;
        Weekday weekday;
        std::int32_t day_of_year;
    } cases[] = {
        {1, M::January, 1901, 367, W::Tuesday, 1},
        {31, M::December, 1901, 731, W::Tuesday, 365},
        {1, M::March, 1904, 1522, W::Tuesday, 61},
        {1, M::January, 2000, 36526, W::Saturday, 1},
        {29, M::February, 2000, 36585, W::Tuesday, 60},
        {31, M::December, 2000, 36891, W::Sunday, 366},
        {1, M::January, 2024, 45292, W::Monday, 1},
        {29, M::February, 2024, 45351, W::Thursday, 60},
        {5, M::March, 2024, 45356, W::Tuesday, 65},
        {28, M::February, 2100, 73109, W::Sunday, 59},
        {1, M::March, 2100, 73110, W::Monday, 60},
        {31, M::December, 2199, 109574, W::Tuesday, 365},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Date d(c.day, c.month, c.year);
        SCOPED_TRACE(to_display(d));
        EXPECT_EQ(d.serial_number(), c.serial);
        EXPECT_EQ(d.day_of_month(), c.day);
        EXPECT_EQ(d.month(), c.month);
        EXPECT_EQ(d.year(), c.year);
        EXPECT_EQ(d.weekday(), c.weekday);
        EXPECT_EQ(d.day_of_year(), c.day_of_year);
        // Checks the reverse direction too: the serial alone must give back the date built from
        // fields.
        EXPECT_EQ(Date::from_serial(c.serial), d);
    }
}

// Every serial of the range splits into fields that rebuild it, and
// consecutive serials step the calendar by exactly one day.
TEST(Date, EverySerialRoundTripsThroughItsFields) {
    // Starts as 31 December 1900, the day before the first valid serial. That date cannot be
    // built, but as plain integers it lets the first pass go through the month-change checks like
    // any other.
    std::int32_t prev_day = 31, prev_month = 12, prev_year = 1900;
    // The checks in this loop use ASSERT, which leaves the test at the first mismatch; with EXPECT
    // one wrong month length could report a failure for each later serial.
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; ++s) {
        const Date d = Date::from_serial(s);
        const std::int32_t day = d.day_of_month(), month = static_cast<std::int32_t>(d.month()), year = d.year();
        ASSERT_EQ(Date(day, d.month(), year).serial_number(), s);
        if (day == 1) {
            // A new month may begin only after the previous one ran to its full length, so a
            // skipped or repeated day at a month end is caught here.
            ASSERT_EQ(prev_day, Date::month_length(month_from_ordinal(prev_month), prev_year));
            ASSERT_EQ(month, prev_month == 12 ? 1 : prev_month + 1);
            ASSERT_EQ(year, prev_month == 12 ? prev_year + 1 : prev_year);
        } else {
            ASSERT_EQ(day, prev_day + 1);
            ASSERT_EQ(month, prev_month);
            ASSERT_EQ(year, prev_year);
        }
        ASSERT_EQ(d.is_end_of_month(), day == Date::month_length(d.month(), year));
        // Both checks are needed: the first keeps the result in the same month, the second makes
        // it the last day of it.
        ASSERT_EQ(d.end_of_month().month(), d.month());
        ASSERT_TRUE(d.end_of_month().is_end_of_month());
        // Must come after the checks, which compare today's fields with yesterday's.
        prev_day = day;
        prev_month = month;
        prev_year = year;
    }
}

TEST(Date, LeapYearsAndMonthEnds) {
    EXPECT_EQ(Date::month_length(M::February, 2000), 29);
    EXPECT_EQ(Date::month_length(M::February, 2100), 28);
    EXPECT_EQ(Date::month_length(M::February, 2024), 29);
    EXPECT_EQ(Date::month_length(M::February, 2023), 28);
    // Only the leap rule answers for 1900; dates in that year cannot be constructed.
    EXPECT_TRUE(Date::is_leap(1900));  // spreadsheet convention
    EXPECT_FALSE(Date::is_leap(2100));
    EXPECT_FATAL(Date(29, M::February, 2100), "day 29 outside month (2) day-range [1,28]");
    EXPECT_TRUE(Date(28, M::February, 2023).is_end_of_month());
    EXPECT_FALSE(Date(28, M::February, 2024).is_end_of_month());
    EXPECT_EQ(Date(10, M::February, 2024).end_of_month(), Date(29, M::February, 2024));
    EXPECT_EQ(Date(10, M::April, 2023).end_of_month(), Date(30, M::April, 2023));
}

// Month and year steps keep the day number and cut it to the target month's length: 31 January
// plus one month is 28 or 29 February. Going back 13 months from January 2024 has to borrow two
// years, giving December 2022.
TEST(Date, AdvanceTable) {
    struct Case {
        Date from;
        std::int32_t n;
        TimeUnit unit;
        Date expected;
    } cases[] = {
        {Date(31, M::January, 2023), 1, U::Months, Date(28, M::February, 2023)},
        {Date(31, M::January, 2024), 1, U::Months, Date(29, M::February, 2024)},
        {Date(31, M::March, 2024), -1, U::Months, Date(29, M::February, 2024)},
        {Date(15, M::January, 2024), -13, U::Months, Date(15, M::December, 2022)},
        {Date(15, M::January, 2024), -12, U::Months, Date(15, M::January, 2023)},
        {Date(15, M::January, 2024), -1, U::Months, Date(15, M::December, 2023)},
        {Date(15, M::December, 2024), 1, U::Months, Date(15, M::January, 2025)},
        {Date(15, M::December, 2024), 13, U::Months, Date(15, M::January, 2026)},
        {Date(15, M::December, 2024), 0, U::Months, Date(15, M::December, 2024)},
        {Date(31, M::August, 2024), 1200, U::Months, Date(31, M::August, 2124)},
        {Date(29, M::February, 2024), 1, U::Years, Date(28, M::February, 2025)},
        {Date(29, M::February, 2024), 4, U::Years, Date(29, M::February, 2028)},
        {Date(29, M::February, 2024), -24, U::Years, Date(29, M::February, 2000)},
        {Date(29, M::February, 2096), 4, U::Years, Date(28, M::February, 2100)},
        {Date(1, M::March, 2024), -1, U::Days, Date(29, M::February, 2024)},
        {Date(1, M::March, 2024), 2, U::Weeks, Date(15, M::March, 2024)},
        {Date(1, M::March, 2024), -1, U::Weeks, Date(23, M::February, 2024)},
        {Date(31, M::December, 2198), 1, U::Years, Date(31, M::December, 2199)},
    };
    // The same step is taken three ways, so advance and both period operators must share one
    // result.
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("{} {}{}", c.from, c.n, time_unit_suffix(c.unit)));
        EXPECT_EQ(c.from.advance(c.n, c.unit), c.expected);
        EXPECT_EQ(c.from + Period(c.n, c.unit), c.expected);
        // Subtracting the negated period must equal adding the original one; the zero row is
        // covered by the two checks above.
        if (c.n != 0) {
            EXPECT_EQ(c.from - Period(-c.n, c.unit), c.expected);
        }
    }
}

TEST(Date, DayArithmeticAndDifferences) {
    Date d(28, M::February, 2024);
    EXPECT_EQ(d + 1, Date(29, M::February, 2024));
    EXPECT_EQ(d + 2, Date(1, M::March, 2024));
    EXPECT_EQ(d - 28, Date(31, M::January, 2024));
    // The span covers 2023 alone, so the leap day of 2024 does not count. The next line shows that
    // the difference is signed.
    EXPECT_EQ(Date(1, M::January, 2024) - Date(1, M::January, 2023), 365);
    EXPECT_EQ(Date(1, M::January, 2023) - Date(1, M::January, 2024), -365);
    // The statements from here on change the same variable in turn, so their order matters: 1
    // March 2024, then 1 February 2024, then 1 February 2025.
    d += 2;
    EXPECT_EQ(d, Date(1, M::March, 2024));
    d -= Period(1, U::Months);
    EXPECT_EQ(d, Date(1, M::February, 2024));
    d += Period(1, U::Years);
    EXPECT_EQ(d, Date(1, M::February, 2025));
    EXPECT_LT(Date(1, M::February, 2025), Date(2, M::February, 2025));
    // The null date has serial 0 and therefore sorts before each valid date, without an error.
    EXPECT_LT(Date(), Date(1, M::January, 1901));
}

// The nth weekday is the first one plus 7 × (n - 1) days. March 2024 begins on a Friday, so its
// first Friday is the 1st, its first Thursday the 7th, and its third Wednesday 6 + 14 = the 20th.
TEST(Date, NthWeekday) {
    struct Case {
        std::int32_t n;
        Weekday weekday;
        Month month;
        std::int32_t year;
        Date expected;
    } cases[] = {
        {3, W::Wednesday, M::March, 2024, Date(20, M::March, 2024)},
        {1, W::Friday, M::March, 2024, Date(1, M::March, 2024)},
        {1, W::Thursday, M::March, 2024, Date(7, M::March, 2024)},
        {5, W::Sunday, M::March, 2024, Date(31, M::March, 2024)},
        {4, W::Thursday, M::November, 2024, Date(28, M::November, 2024)},
        {2, W::Friday, M::January, 2024, Date(12, M::January, 2024)},
        {5, W::Thursday, M::February, 2024, Date(29, M::February, 2024)},
        {3, W::Wednesday, M::December, 2199, Date(18, M::December, 2199)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_display(c.expected));
        EXPECT_EQ(Date::nth_weekday(c.n, c.weekday, c.month, c.year), c.expected);
    }
}

// Showing a null date is allowed, unlike asking for its fields, so error messages can include one.
// The debug form prints the raw serial and also works for null.
TEST(Date, DisplayForms) {
    EXPECT_EQ(to_display(Date()), "null date");
    EXPECT_EQ(to_display(Date(5, M::March, 2024)), "2024-03-05");
    EXPECT_EQ(to_display(Date(1, M::January, 1901)), "1901-01-01");
    EXPECT_EQ(to_display(Date(31, M::December, 2199)), "2199-12-31");
    EXPECT_EQ(to_display(debug(Date::from_serial(45000))), "Date { serial_number: 45000 }");
    EXPECT_EQ(to_display(debug(Date())), "Date { serial_number: 0 }");
    EXPECT_EQ(fmt("d1 ({}) later than d2 ({})", Date(5, M::March, 2024), Date()),
              "d1 (2024-03-05) later than d2 (null date)");
}

// Months count from January = 1 and weekdays from Sunday = 1. Values just outside each range are
// refused, and 0 is no alias for the last entry.
TEST(Date, OrdinalConversions) {
    EXPECT_EQ(month_from_ordinal(1), M::January);
    EXPECT_EQ(month_from_ordinal(12), M::December);
    EXPECT_EQ(weekday_from_ordinal(1), W::Sunday);
    EXPECT_EQ(weekday_from_ordinal(7), W::Saturday);
    EXPECT_FATAL((void)month_from_ordinal(0), "month 0 outside January-December range [1,12]");
    EXPECT_FATAL((void)month_from_ordinal(13), "month 13 outside January-December range [1,12]");
    EXPECT_FATAL((void)weekday_from_ordinal(8), "weekday ordinal 8 outside range [1,7]");
    EXPECT_FATAL((void)weekday_from_ordinal(0), "weekday ordinal 0 outside range [1,7]");
}

TEST(Date, CallerErrorsAreFatal) {
    // Extreme counts make 32-bit arithmetic overflow, so the messages below show whether the sums
    // were done in a wider type.
    constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
    const std::string serial_text = "outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]";
    const Date last(31, M::December, 2199);
    const Date first(1, M::January, 1901);
    EXPECT_FATAL(Date(1, M::January, 1900), "year 1900 out of bound. It must be in [1901,2199]");
    EXPECT_FATAL(Date(1, M::January, 2200), "year 2200 out of bound. It must be in [1901,2199]");
    EXPECT_FATAL(Date(0, M::January, 2024), "day 0 outside month (1) day-range [1,31]");
    EXPECT_FATAL(Date(31, M::April, 2024), "day 31 outside month (4) day-range [1,30]");
    EXPECT_FATAL(Date(1, static_cast<Month>(13), 2024), "month 13 outside January-December range [1,12]");
    EXPECT_FATAL((void)(last + 1), "Date's serial number (109575) " + serial_text);
    EXPECT_FATAL((void)(first - 1), "Date's serial number (366) " + serial_text);
    EXPECT_FATAL((void)Date::from_serial(0), "Date's serial number (0) " + serial_text);
    EXPECT_FATAL((void)Date::from_serial(109575), "Date's serial number (109575) " + serial_text);
    // Weeks are turned into days first: 109574 + 7 = 109581.
    EXPECT_FATAL((void)last.advance(1, U::Weeks), "Date's serial number (109581) " + serial_text);
    // counts near the 32-bit limits are reported, not wrapped around
    EXPECT_FATAL((void)(last + int_max), "Date's serial number (2147593221) " + serial_text);
    // Subtracting the smallest 32-bit integer needs its positive counterpart, 2147483648, which
    // has no 32-bit form. The reported serial is 367 + 2147483648.
    EXPECT_FATAL((void)(first - int_min), "Date's serial number (2147484015) " + serial_text);
    // Multiplying by 7 comes before the range check, so the product must also be held in more than
    // 32 bits.
    EXPECT_FATAL((void)first.advance(int_min, U::Weeks), "Date's serial number (-15032385169) " + serial_text);
    // Month and year steps check the target year before a date is built. Their text says "bounds",
    // the constructor's says "bound", and that one letter tells which check fired.
    EXPECT_FATAL((void)last.advance(1, U::Months), "year 2200 out of bounds. It must be in [1901,2199]");
    EXPECT_FATAL((void)first.advance(-13, U::Months), "year 1899 out of bounds. It must be in [1901,2199]");
    // a step into 1900 passes the range test and is refused by the constructor
    EXPECT_FATAL((void)first.advance(-1, U::Months), "year 1900 out of bound. It must be in [1901,2199]");
    EXPECT_FATAL((void)first.advance(-1, U::Years), "year 1900 out of bound. It must be in [1901,2199]");
    EXPECT_FATAL((void)last.advance(int_max, U::Years), "year 2147485846 out of bounds. It must be in [1901,2199]");
    // Negating the period gives 2147483648 months, which is 178956970 years and 8 months; added to
    // 1901 that makes year 178958871.
    EXPECT_FATAL((void)(first - Period(int_min, U::Months)),
                 "year 178958871 out of bounds. It must be in [1901,2199]");
    for (const TimeUnit u : {U::Hours, U::Minutes, U::Seconds, U::Milliseconds, U::Microseconds}) {
        EXPECT_FATAL((void)first.advance(1, u), "undefined time units for serial-number date arithmetic");
    }
    EXPECT_FATAL((void)Date::nth_weekday(0, W::Monday, M::March, 2024),
                 "zeroth day of week in a given (month, year) is undefined");
    EXPECT_FATAL((void)Date::nth_weekday(6, W::Monday, M::March, 2024),
                 "no more than 5 weekday in a given (month, year)");
    // Here the count is valid and the constructor's year check does the refusing.
    EXPECT_FATAL((void)Date::nth_weekday(1, W::Monday, M::March, 2200),
                 "year 2200 out of bound. It must be in [1901,2199]");
    // February 2023 starts on a Wednesday and has 28 days, so a fifth Wednesday would be the 29th.
    // The missing occurrence therefore shows up as a day-range error.
    EXPECT_FATAL((void)Date::nth_weekday(5, W::Wednesday, M::February, 2023),
                 "day 29 outside month (2) day-range [1,28]");
    EXPECT_FATAL((void)Date::nth_weekday(1, static_cast<Weekday>(0), M::March, 2024),
                 "weekday ordinal 0 outside range [1,7]");
}

// Each query on a null date must fail with serial 0 in the text instead of returning made-up
// fields.
TEST(Date, NullDateQueriesAreFatal) {
    const std::string text = "Date's serial number (0) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]";
    const Date null;
    EXPECT_TRUE(null.is_null());
    EXPECT_FALSE(Date(1, M::January, 1901).is_null());
    EXPECT_FATAL((void)null.year(), text);
    EXPECT_FATAL((void)null.month(), text);
    EXPECT_FATAL((void)null.day_of_month(), text);
    EXPECT_FATAL((void)null.weekday(), text);
    EXPECT_FATAL((void)null.end_of_month(), text);
    EXPECT_FATAL((void)null.advance(1, U::Months), text);
    // Arithmetic does not stop at the null date as such: the sum 0 + 1 is formed first, and the
    // message names that result.
    EXPECT_FATAL((void)(null + 1), "Date's serial number (1) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]");
}

}  // namespace
}  // namespace orvane
