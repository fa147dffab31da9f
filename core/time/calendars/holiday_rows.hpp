// Per-year holiday lists written as text, turned into DatedHolidays at
// compile time.
//
// A row holds a year and its dates in the form the exchanges publish them:
// day numbers and inclusive day ranges, each group closed by a three-letter
// month name, separated by commas, semicolons or blanks:
//
//     {2004, "19-23,26-28 Jan"}          // 19 to 23 and 26 to 28 January
//     {2005, "3 Jan; 7-11,14-15 Feb"}
//     {2006, "28 Jan, 29 Apr, 30 Apr"}
//
//     constexpr std::array ROWS = std::to_array<HolidayRow>({...});
//     constexpr DatedHolidays HOLIDAYS(holiday_dates<holiday_count(ROWS)>(ROWS, WeekdaysOnly::Yes));
//
// A malformed row, an impossible date, or (with WeekdaysOnly::Yes) a Saturday
// or Sunday in a list of weekday holidays does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/time/calendars/dated_holidays.hpp"

namespace orvane {

struct HolidayRow {
    std::int32_t year;
    std::string_view days;
};

enum class WeekdaysOnly : bool { No = false, Yes = true };

namespace holiday_rows_detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_separator(char c) { return c == ' ' || c == ',' || c == ';'; }

constexpr std::int32_t month_of(std::string_view name) {
    constexpr std::string_view NAMES[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::int32_t m = 0; m < 12; ++m)
        if (NAMES[m] == name) return m + 1;
    throw "unknown month name in a holiday row";
}

// Saturday or Sunday (serial 0 is a Saturday).
constexpr bool is_weekend_day(const HolidayDate& d);

}  // namespace holiday_rows_detail

// The date's serial number (Date::serial_number), at compile time: days since
// 30 December 1899, with 1900 counted as leap.
[[nodiscard]] constexpr std::int32_t holiday_serial(const HolidayDate& d) {
    const std::int32_t y = d.year - 1;
    const std::int32_t leap_days_before = 1 + (y / 4 - y / 100 + y / 400) - (1900 / 4 - 1900 / 100 + 1900 / 400);
    return 365 * (d.year - 1900) + leap_days_before + dated_holidays_detail::day_of_year(d);
}

namespace holiday_rows_detail {

constexpr bool is_weekend_day(const HolidayDate& d) {
    const std::int32_t w = holiday_serial(d) % 7;
    return w == 0 || w == 1;
}

// Calls emit(HolidayDate) for each date of the row, in the row's order.
template <class Emit>
constexpr void for_each_date(const HolidayRow& row, Emit emit) {
    struct Range {
        std::int32_t first;
        std::int32_t last;
    };
    std::array<Range, 32> pending{};
    std::size_t n = 0;
    const std::string_view s = row.days;
    std::size_t i = 0;
    auto number = [&] {
        std::int32_t v = 0;
        if (i >= s.size() || !is_digit(s[i])) throw "day number expected in a holiday row";
        while (i < s.size() && is_digit(s[i])) v = 10 * v + (s[i++] - '0');
        return v;
    };
    while (i < s.size()) {
        if (is_separator(s[i])) {
            ++i;
        } else if (is_digit(s[i])) {
            const std::int32_t first = number();
            std::int32_t last = first;
            if (i < s.size() && s[i] == '-') {
                ++i;
                last = number();
            }
            if (last < first) throw "reversed day range in a holiday row";
            if (n == pending.size()) throw "too many day groups before a month name";
            pending[n++] = Range{first, last};
        } else {
            const std::size_t start = i;
            while (i < s.size() && !is_separator(s[i]) && !is_digit(s[i])) ++i;
            const std::int32_t month = month_of(s.substr(start, i - start));
            if (n == 0) throw "month name without days in a holiday row";
            for (std::size_t k = 0; k < n; ++k)
                for (std::int32_t day = pending[k].first; day <= pending[k].last; ++day)
                    emit(HolidayDate{day, month, row.year});
            n = 0;
        }
    }
    if (n != 0) throw "days without a month name at the end of a holiday row";
}

}  // namespace holiday_rows_detail

// The number of dates the rows list.
template <std::size_t R>
[[nodiscard]] constexpr std::size_t holiday_count(const std::array<HolidayRow, R>& rows) {
    std::size_t count = 0;
    for (const auto& row : rows) holiday_rows_detail::for_each_date(row, [&](const HolidayDate&) { ++count; });
    return count;
}

// The dates the rows list, N being holiday_count(rows).
template <std::size_t N, std::size_t R>
[[nodiscard]] constexpr std::array<HolidayDate, N> holiday_dates(const std::array<HolidayRow, R>& rows,
                                                                 WeekdaysOnly weekdays_only) {
    std::array<HolidayDate, N> out{};
    std::size_t k = 0;
    for (const auto& row : rows) {
        holiday_rows_detail::for_each_date(row, [&](const HolidayDate& d) {
            if (weekdays_only == WeekdaysOnly::Yes && holiday_rows_detail::is_weekend_day(d))
                throw "a Saturday or Sunday in a list of weekday holidays";
            if (k == N) throw "more dates than the count";
            out[k++] = d;
        });
    }
    if (k != N) throw "fewer dates than the count";
    return out;
}

// Whether every year from first to last has a row: a table read from its
// first tabulated year on then leaves no year out (a year without a row would
// be answered by the fixed rules alone).
template <std::size_t R>
[[nodiscard]] constexpr bool rows_cover_years(const std::array<HolidayRow, R>& rows, std::int32_t first,
                                              std::int32_t last) {
    for (std::int32_t year = first; year <= last; ++year) {
        bool found = false;
        for (const auto& row : rows) found = found || row.year == year;
        if (!found) return false;
    }
    return true;
}

// Whether every row lies in the years first to last.
template <std::size_t R>
[[nodiscard]] constexpr bool rows_within_years(const std::array<HolidayRow, R>& rows, std::int32_t first,
                                               std::int32_t last) {
    for (const auto& row : rows)
        if (row.year < first || row.year > last) return false;
    return true;
}

}  // namespace orvane
