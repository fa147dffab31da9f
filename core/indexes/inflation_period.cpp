/*
 * Maps a date to the block of whole months that holds it, and moves dates by days, weeks, months
 * or years without leaving the supported range. Uninterpolated year fractions are measured between
 * block starts. A step is worked out in 64-bit integers first; a result in range goes on to Date,
 * and any other fails with the serial it would have had.
 */
#include "core/indexes/inflation_period.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace inflation_period_detail {

// Days since 1 March of year 0 (proleptic Gregorian), shifted so that the
// result matches date serials: the spreadsheet convention counts a 29
// February 1900 that never was, so serials from 1 March 1900 on are one
// higher than a true day count from 31 December 1899.
std::int64_t serial_of(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years start in March here, so a leap day falls last in its year. 1 January 1901 has yy 1900,
    // era 4, yoe 300 and doy 306, hence 694266 days; less 693900, plus one, that is serial 367.
    const std::int64_t yy = m <= 2 ? y - 1 : y;
    const std::int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const std::int64_t yoe = yy - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe;  // from 1 March of year 0
    constexpr std::int64_t DAYS_TO_1899_12_31 = 693900;
    const bool after_fake_leap_day = y > 1900 || (y == 1900 && m > 2);
    return days - DAYS_TO_1899_12_31 + (after_fake_leap_day ? 1 : 0);
}

[[noreturn]] void fail_out_of_range(std::int64_t serial) {
    ORV_FAIL("Date's serial number ({}) outside allowed range [{}-{}], i.e. [1901-01-01, 2199-12-31]", serial,
             Date::MIN_SERIAL, Date::MAX_SERIAL);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // Division truncates toward zero, so an inexact negative quotient needs one less: -1 / 12 is
    // 0, and -1 is returned. One month back from January relies on this to reach December of the
    // previous year.
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace inflation_period_detail

std::pair<Date, Date> inflation_period(Date date, Frequency frequency) {
    ORV_REQUIRE(!date.is_null(), "null date has no inflation period");
    std::int32_t months = 0;
    switch (frequency) {
        case Frequency::Annual:
        case Frequency::Semiannual:
        case Frequency::EveryFourthMonth:
        case Frequency::Quarterly:
        case Frequency::Bimonthly:
        // The enumerator's value is used as periods per year; unlisted frequencies fail before
        // they can reach this division.
        case Frequency::Monthly: months = 12 / static_cast<std::int32_t>(frequency); break;
        default: ORV_FAIL("frequency not handled: {}", frequency);
    }
    const std::int32_t year = date.year();
    const auto m = static_cast<std::int32_t>(date.month());
    // August in 3-month blocks: (7 / 3) * 3 + 1 = 7 and 7 + 3 - 1 = 9, so 1 July to 30 September.
    const std::int32_t first_month = ((m - 1) / months) * months + 1;
    const std::int32_t last_month = first_month + months - 1;
    const Date first(1, month_from_ordinal(first_month), year);
    const Date last = Date(1, month_from_ordinal(last_month), year).end_of_month();
    return {first, last};
}

Real inflation_year_fraction(Frequency frequency, bool interpolated, const DayCounter& day_counter, Date d1,
                             Date d2) {
    if (interpolated) return day_counter.year_fraction(d1, d2);
    const Date p1 = inflation_period(d1, frequency).first;
    const Date p2 = inflation_period(d2, frequency).first;
    return day_counter.year_fraction(p1, p2);
}

Date advance_within_range(Date date, std::int64_t n, TimeUnit unit) {
    // A null date can come from any caller's input: an error, not a fault.
    ORV_REQUIRE(!date.is_null(), "null date cannot be advanced");
    switch (unit) {
        case TimeUnit::Days:
        case TimeUnit::Weeks: {
            const std::int64_t serial = date.serial_number() + (unit == TimeUnit::Weeks ? 7 * n : n);
            // Checked while still 64 bits wide, before the cast to serial_type could lose
            // anything.
            if (serial < Date::MIN_SERIAL || serial > Date::MAX_SERIAL)
                inflation_period_detail::fail_out_of_range(serial);
            return Date::from_serial(static_cast<Date::serial_type>(serial));
        }
        case TimeUnit::Months:
        case TimeUnit::Years: {
            const std::int64_t step = unit == TimeUnit::Years ? 12 * n : n;
            const std::int64_t months0 = static_cast<std::int64_t>(date.month()) - 1 + step;
            const std::int64_t year = date.year() + inflation_period_detail::floor_div(months0, 12);
            const std::int64_t month = months0 - 12 * inflation_period_detail::floor_div(months0, 12) + 1;
            if (year < Date::MIN_YEAR || year > Date::MAX_YEAR) {
                // Day 1 keeps the arithmetic inside any year; the clamp below
                // is what the date library would have applied.
                const std::int64_t day = std::min<std::int64_t>(
                    date.day_of_month(),
                    Date::month_length(month_from_ordinal(static_cast<std::int32_t>(month)),
                                       static_cast<std::int32_t>(std::clamp<std::int64_t>(year, 0, 9999))));
                // 31 December 2199 plus two months lands in February 2200, the day is cut to 28,
                // and the message reports serial 109633.
                inflation_period_detail::fail_out_of_range(inflation_period_detail::serial_of(year, month, day));
            }
            // The year check bounds the step to a few thousand months, so narrowing it loses
            // nothing.
            return date.advance(static_cast<std::int32_t>(step), TimeUnit::Months);
        }
        default: break;
    }
    ORV_FAIL("time unit not allowed for date arithmetic: {}", unit);
}

Date add_within_range(Date date, const Period& period) {
    return advance_within_range(date, period.length(), period.unit());
}

Date subtract_within_range(Date date, const Period& period) {
    // Widened before the sign change, so that negating the lowest length cannot overflow a
    // narrower type.
    return advance_within_range(date, -static_cast<std::int64_t>(period.length()), period.unit());
}

}  // namespace orvane
