// Date: the library's calendar date, a day serial number.
//
// Serials follow the spreadsheet convention (1 January 1900 is serial 1 and
// 1900 counts as a leap year); valid dates are 1 January 1901 (serial 367) to
// 31 December 2199 (serial 109574), where both readings agree. Serial 0 is the
// null date. Leaving the range is a caller's programming error and throws
// FatalError with a fixed text; no operation here raises a CoreError.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace orvane {

enum class TimeUnit : std::uint8_t;
class Period;

enum class Month : std::uint8_t {
    January = 1,
    February = 2,
    March = 3,
    April = 4,
    May = 5,
    June = 6,
    July = 7,
    August = 8,
    September = 9,
    October = 10,
    November = 11,
    December = 12,
};

// Sunday = 1 to Saturday = 7.
enum class Weekday : std::uint8_t {
    Sunday = 1,
    Monday = 2,
    Tuesday = 3,
    Wednesday = 4,
    Thursday = 5,
    Friday = 6,
    Saturday = 7,
};

// The month with that number; fatal outside 1..12.
[[nodiscard]] Month month_from_ordinal(std::int32_t n);
// The weekday with that number; fatal outside 1..7.
[[nodiscard]] Weekday weekday_from_ordinal(std::int32_t n);

class Date {
public:
    using serial_type = std::int32_t;

    static constexpr serial_type MIN_SERIAL = 367;     // 1 January 1901
    static constexpr serial_type MAX_SERIAL = 109574;  // 31 December 2199
    static constexpr std::int32_t MIN_YEAR = 1901;
    static constexpr std::int32_t MAX_YEAR = 2199;

    // The null date.
    constexpr Date() noexcept = default;
    // Fatal unless the year is in 1901..2199 and the day inside the month.
    Date(std::int32_t day, Month month, std::int32_t year);

    // Fatal unless the serial is in 367..109574.
    [[nodiscard]] static Date from_serial(serial_type serial);

    [[nodiscard]] constexpr serial_type serial_number() const noexcept { return serial_; }
    [[nodiscard]] constexpr bool is_null() const noexcept { return serial_ == 0; }

    // Field queries; fatal on the null date.
    [[nodiscard]] std::int32_t year() const;
    [[nodiscard]] Month month() const;
    [[nodiscard]] std::int32_t day_of_month() const;
    // 1 January = 1.
    [[nodiscard]] std::int32_t day_of_year() const;
    [[nodiscard]] Weekday weekday() const;

    // The last calendar day of this date's month.
    [[nodiscard]] Date end_of_month() const;
    [[nodiscard]] bool is_end_of_month() const;

    // Moves by n units: days and weeks by serial, months and years with the
    // day clamped to the target month's length. Fatal for units finer than days
    // and for results outside the date range.
    [[nodiscard]] Date advance(std::int32_t n, TimeUnit unit) const;

    // The n-th (1..5) given weekday of a month; fatal when it does not exist.
    [[nodiscard]] static Date nth_weekday(std::int32_t n, Weekday weekday, Month month, std::int32_t year);

    // Gregorian rule, except that 1900 counts as leap (spreadsheet serials).
    [[nodiscard]] static constexpr bool is_leap(std::int32_t year) noexcept {
        return year == 1900 || (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
    }
    [[nodiscard]] static std::int32_t month_length(Month month, std::int32_t year);

    Date& operator+=(std::int32_t days);
    Date& operator-=(std::int32_t days);
    Date& operator+=(const Period& p);
    Date& operator-=(const Period& p);

    friend constexpr bool operator==(Date, Date) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Date, Date) noexcept = default;

private:
    constexpr explicit Date(serial_type serial, int /*unchecked*/) noexcept : serial_(serial) {}
    [[nodiscard]] Date advance_wide(std::int64_t n, TimeUnit unit) const;
    friend Date operator-(Date d, const Period& p);

    serial_type serial_ = 0;
};

// Moves by whole days; fatal when the result leaves the date range.
[[nodiscard]] Date operator+(Date d, std::int32_t days);
[[nodiscard]] Date operator-(Date d, std::int32_t days);
// Date::advance by the period's length and unit (negated for subtraction).
[[nodiscard]] Date operator+(Date d, const Period& p);
[[nodiscard]] Date operator-(Date d, const Period& p);
// Days from b to a.
[[nodiscard]] constexpr std::int32_t operator-(Date a, Date b) noexcept {
    return a.serial_number() - b.serial_number();
}

// "2024-03-05", or "null date".
void display(std::string& out, Date d);
// "Date { serial_number: 45000 }"
void display_debug(std::string& out, Date d);

}  // namespace orvane
