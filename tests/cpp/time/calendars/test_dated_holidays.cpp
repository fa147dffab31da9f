#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/date.hpp"

namespace orvane {
namespace dated_holidays_test {

// Entries in no particular order, several in one year, at both ends of the
// date range and on 29 February and 31 December of a leap year.
constexpr DatedHolidays TABLE(std::array<HolidayDate, 7>{{
    {14, 9, 2001},
    {11, 9, 2001},
    {31, 12, 2199},
    {1, 1, 1901},
    {29, 2, 2024},
    {31, 12, 2024},
    {12, 9, 2001},
}});

TEST(DatedHolidays, ContainsExactlyItsDates) {
    const Date listed[] = {Date(11, Month::September, 2001), Date(12, Month::September, 2001),
                           Date(14, Month::September, 2001), Date(1, Month::January, 1901),
                           Date(31, Month::December, 2199),  Date(29, Month::February, 2024),
                           Date(31, Month::December, 2024)};
    std::int32_t found = 0;
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; ++s) {
        const Date d = Date::from_serial(s);
        if (TABLE.contains(d.year(), d.day_of_year())) {
            ++found;
            bool is_listed = false;
            for (const Date l : listed) is_listed = is_listed || l == d;
            EXPECT_TRUE(is_listed) << d.serial_number();
        }
    }
    EXPECT_EQ(found, 7);
}

TEST(DatedHolidays, YearsOutsideTheRangeHoldNothing) {
    EXPECT_FALSE(TABLE.contains(1900, 1));
    EXPECT_FALSE(TABLE.contains(2200, 365));
    static_assert(TABLE.contains(2001, 257));  // 14 September 2001
    static_assert(!TABLE.contains(2001, 256));
}

}  // namespace dated_holidays_test
}  // namespace orvane
