// Helpers shared by the market calendar tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/time/calendar.hpp"
#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/date.hpp"
#include "support/format.hpp"

namespace orvane::market_calendar_test {

// "2024-03-29" form, so that failures print readable dates.
inline std::string iso(Date d) { return fmt("{}", d); }

// The holidays of a year that fall on a weekday, in order.
inline std::vector<std::string> weekday_holidays(const Calendar& calendar, std::int32_t year) {
    std::vector<std::string> out;
    for (const Date d : calendar.holiday_list(Date(1, Month::January, year), Date(31, Month::December, year), false))
        out.push_back(iso(d));
    return out;
}

// Over every date from 1901 to the end of last_year (a market's last
// tabulated year): no rule faults, Saturday and Sunday are the weekend and
// never business days.
inline void expect_saturday_sunday_weekend_everywhere(const Calendar& calendar,
                                                      std::int32_t last_year = Date::MAX_YEAR) {
    std::int32_t faults = 0;
    const std::int32_t last_serial = Date(31, Month::December, last_year).serial_number();
    for (std::int32_t s = Date::MIN_SERIAL; s <= last_serial; ++s) {
        const Date d = Date::from_serial(s);
        const Weekday w = d.weekday();
        const bool weekend = w == Weekday::Saturday || w == Weekday::Sunday;
        if (calendar.is_weekend_on(d) != weekend || calendar.impl().is_weekend(w) != weekend ||
            (weekend && calendar.is_business_day(d))) {
            if (++faults <= 5) ADD_FAILURE() << calendar.name() << " on " << iso(d);
        }
    }
    EXPECT_EQ(faults, 0) << calendar.name();
}

// A date and whether the calendar must call it a business day.
struct DayCase {
    Date date;
    bool business;
};

// Each row, traced by its index and date on failure.
inline void expect_business_days(const Calendar& calendar, std::span<const DayCase> cases) {
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const DayCase& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row << ", " << iso(c.date));
        EXPECT_EQ(calendar.is_business_day(c.date), c.business) << calendar.name() << " on " << iso(c.date);
    }
}

// Each bridge day, in every year of the list, reads one way: a weekday the
// calendar closes, in a run of days without business that holds a Saturday or
// Sunday and a weekday closing that is no bridge day (the holiday it joins to
// the weekend).
inline void expect_bridge_days_close(const Calendar& calendar, std::span<const HolidayDate> bridge_days) {
    auto date = [](const HolidayDate& h) { return Date(h.day, static_cast<Month>(h.month), h.year); };
    auto listed = [&](Date d) {
        for (const HolidayDate& h : bridge_days)
            if (date(h) == d) return true;
        return false;
    };
    for (const HolidayDate& h : bridge_days) {
        const Date d = date(h);
        EXPECT_FALSE(calendar.is_weekend_on(d)) << iso(d);
        EXPECT_FALSE(calendar.is_business_day(d)) << calendar.name() << ": the bridge day " << iso(d);
        bool weekend = false;
        bool holiday = false;
        for (const std::int32_t step : {-1, 1}) {
            for (Date e = d + step; !calendar.is_business_day(e); e = e + step) {
                if (calendar.is_weekend_on(e)) {
                    weekend = true;
                } else if (!listed(e)) {
                    holiday = true;
                }
            }
        }
        EXPECT_TRUE(weekend && holiday) << iso(d) << " joins no holiday to a weekend";
    }
}

}  // namespace orvane::market_calendar_test
