// DatedHolidays: a market's one-off closings (special holidays, moved bank
// holidays) as a compile-time table indexed by year.
//
// A lookup reads the slice of its own year (at most a handful of entries), so
// it costs the same whatever the length of the list and never allocates. The
// list is written once, as day, month and year, in any order; a date outside
// 1901..2199 or outside its month does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

struct HolidayDate {
    std::int32_t day;
    std::int32_t month;
    std::int32_t year;
};

namespace dated_holidays_detail {

constexpr std::int32_t FIRST_YEAR = 1901;
constexpr std::int32_t YEARS = 299;  // 1901..2199

constexpr bool is_leap(std::int32_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// 1 January = 1; throwing here makes a bad entry a compile error.
constexpr std::int32_t day_of_year(const HolidayDate& d) {
    constexpr std::int32_t before[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    if (d.year < FIRST_YEAR || d.year >= FIRST_YEAR + YEARS) throw "holiday year outside 1901..2199";
    if (d.month < 1 || d.month > 12) throw "holiday month outside 1..12";
    const std::int32_t leap = (is_leap(d.year) && d.month > 2) ? 1 : 0;
    const std::int32_t length = before[d.month] - before[d.month - 1] + ((is_leap(d.year) && d.month == 2) ? 1 : 0);
    if (d.day < 1 || d.day > length) throw "holiday day outside its month";
    return before[d.month - 1] + d.day + leap;
}

}  // namespace dated_holidays_detail

template <std::size_t N>
class DatedHolidays {
public:
    constexpr explicit DatedHolidays(const std::array<HolidayDate, N>& dates) {
        using namespace dated_holidays_detail;
        // Counting sort by year: start_[i] is the first entry of year 1901 + i.
        std::array<std::uint16_t, YEARS + 1> count{};
        for (const auto& d : dates) {
            (void)day_of_year(d);
            ++count[d.year - FIRST_YEAR + 1];
        }
        for (std::int32_t i = 0; i < YEARS; ++i) count[i + 1] += count[i];
        start_ = count;
        for (const auto& d : dates) day_[count[d.year - FIRST_YEAR]++] = static_cast<std::int16_t>(day_of_year(d));
    }

    // Whether the date with this year and day of the year (1 January = 1) is
    // in the list; false for years outside 1901..2199.
    [[nodiscard]] constexpr bool contains(std::int32_t year, std::int32_t day_of_year) const {
        const std::int32_t i = year - dated_holidays_detail::FIRST_YEAR;
        if (i < 0 || i >= dated_holidays_detail::YEARS) return false;
        for (std::int32_t k = start_[i]; k < start_[i + 1]; ++k)
            if (day_[k] == day_of_year) return true;
        return false;
    }

private:
    std::array<std::uint16_t, dated_holidays_detail::YEARS + 1> start_{};
    std::array<std::int16_t, N> day_{};
};

// Whether none of the dates is in the table: a kind of day kept in rows of its
// own, held apart from the other closings.
template <std::size_t N, std::size_t M>
[[nodiscard]] constexpr bool none_listed(const std::array<HolidayDate, N>& dates, const DatedHolidays<M>& table) {
    for (const HolidayDate& d : dates)
        if (table.contains(d.year, dated_holidays_detail::day_of_year(d))) return false;
    return true;
}

}  // namespace orvane
