#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/calendars/malta.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace malta_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using M = Month;

TEST(Malta, Name) { EXPECT_EQ(Malta::make().name(), "Malta Stock Exchange"); }

// The holidays off the Friday-Saturday weekend; Sunday holidays count.
TEST(Malta, Holidays2024) {
    EXPECT_EQ(weekday_holidays(Malta::make(), 2024),
              (std::vector<std::string>{"2024-01-01", "2024-03-19", "2024-03-31", "2024-04-01", "2024-05-01",
                                        "2024-08-15", "2024-09-08", "2024-12-08", "2024-12-24", "2024-12-25",
                                        "2024-12-26", "2024-12-31"}));
}

TEST(Malta, BusinessDays) {
    const struct Case {
        Date date;
        bool business;
    } cases[] = {
        {Date(7, M::April, 2024), true},    // a Sunday
        {Date(31, M::March, 2024), false},  // Freedom Day, a Sunday
        {Date(1, M::April, 2024), false},   // Easter Monday
        {Date(29, M::June, 2025), false},   // a Sunday
        {Date(29, M::March, 2024), false},  // Good Friday
        {Date(10, M::February, 2025), false},
        {Date(2, M::April, 2024), true},
    };
    const Calendar cal = Malta::make();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << iso(c.date);
    }
}

// Over every date: Friday and Saturday are the weekend and never business days.
TEST(Malta, WeekendIsFridayAndSaturday) {
    const Calendar cal = Malta::make();
    std::int32_t faults = 0;
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; ++s) {
        const Date d = Date::from_serial(s);
        const Weekday w = d.weekday();
        const bool weekend = w == Weekday::Friday || w == Weekday::Saturday;
        if (cal.is_weekend_on(d) != weekend || cal.impl().is_weekend(w) != weekend ||
            (weekend && cal.is_business_day(d))) {
            if (++faults <= 5) ADD_FAILURE() << iso(d);
        }
    }
    EXPECT_EQ(faults, 0);
}

}  // namespace malta_test
}  // namespace orvane
