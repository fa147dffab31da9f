/*
 * Adds days or periods to a Date, checking the range before the result is built. Days and weeks
 * are checked by serial; months and years by target year, before Date's own addition runs. A
 * failure reports the serial the result would have had.
 */
#include "core/time/checked_date.hpp"

#include "core/error.hpp"
#include "core/time/time_unit.hpp"

namespace orvane {

namespace {

[[noreturn]] void fail_checked_date(std::int64_t serial) {
    ORV_FAIL("Date's serial number ({}) outside allowed range [{}-{}], i.e. [1901-01-01, 2199-12-31]", serial,
             Date::MIN_SERIAL, Date::MAX_SERIAL);
}

std::int64_t checked_date_floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Division in C++ truncates towards zero, so -3 / 12 gives 0; the correction makes it -1.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The spreadsheet serial of a proleptic Gregorian date, any year: the day
// count from 1 March of year 0, shifted to 31 December 1899, plus the
// fictitious 29 February 1900 for later dates.
std::int64_t checked_date_serial(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years start in March here, so a leap day comes last and shifts no later month.
    const std::int64_t yy = m <= 2 ? y - 1 : y;
    const std::int64_t era = checked_date_floor_div(yy, 400);
    const std::int64_t yoe = yy - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr std::int64_t DAYS_TO_1899_12_31 = 693900;
    const bool after_fake_leap_day = y > 1900 || (y == 1900 && m > 2);
    // 29 February 1900 gives 60 without the extra day, and 1 March 1900 gives 61 with it.
    return era * 146097 + doe - DAYS_TO_1899_12_31 + (after_fake_leap_day ? 1 : 0);
}

// 1900 counts as leap to match the serials' fictitious day.
bool checked_date_is_leap(std::int64_t y) { return y == 1900 || (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)); }

}  // namespace

Date checked_add_days(Date d, std::int64_t days) {
    const std::int64_t serial = static_cast<std::int64_t>(d.serial_number()) + days;
    // Checked in 64 bits, before the cast to serial_type could lose the value.
    if (serial < Date::MIN_SERIAL || serial > Date::MAX_SERIAL) fail_checked_date(serial);
    return Date::from_serial(static_cast<Date::serial_type>(serial));
}

Date checked_add(Date d, const Period& p) {
    const std::int64_t n = p.length();
    switch (p.unit()) {
        case TimeUnit::Days: return checked_add_days(d, n);
        case TimeUnit::Weeks: return checked_add_days(d, 7 * n);
        case TimeUnit::Months:
        case TimeUnit::Years: {
            const std::int64_t months = p.unit() == TimeUnit::Years ? 12 * n : n;
            // Months count from January = 0: March less 5 months is -3, which gives October of the
            // year before.
            const std::int64_t from_january = static_cast<std::int64_t>(d.month()) - 1 + months;
            const std::int64_t year = d.year() + checked_date_floor_div(from_january, 12);
            const std::int64_t month = from_january - 12 * checked_date_floor_div(from_january, 12) + 1;
            // The range covers whole years, so the year alone decides. The day is cut to the
            // month's length for the message: 31 December 2199 plus 2 months reports 28 February
            // 2200.
            if (year < Date::MIN_YEAR || year > Date::MAX_YEAR) {
                static constexpr std::int64_t LENGTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
                const std::int64_t length = month == 2 && checked_date_is_leap(year) ? 29 : LENGTH[month - 1];
                const std::int64_t day = d.day_of_month() < length ? d.day_of_month() : length;
                fail_checked_date(checked_date_serial(year, month, day));
            }
            return d + p;
        }
        default: return d + p;  // finer units are a caller's fault, fatal as in Date
    }
}

}  // namespace orvane
