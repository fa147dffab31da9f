/*
 * Converts between day serials and calendar fields by table lookup, and moves dates by days,
 * weeks, months or years. The tables are built at compile time and indexed by year minus 1900; the
 * constructor adds their entries up to a serial, and fields_of takes a serial apart again. A date
 * that is not null holds a serial in range, because each way of building one checks its result or
 * stays inside the month of a checked date. The helpers index without checking, so callers check
 * first. Additions and subtractions all end in advance_wide.
 */
#include "core/time/date.hpp"

#include <array>
#include <algorithm>

#include "core/time/period.hpp"
#include "core/time/time_unit.hpp"
#include "support/assert.hpp"
#include "support/format.hpp"

namespace orvane {

namespace date_detail {

constexpr std::int32_t FIRST_TABLE_YEAR = 1900;
// One year more than a Date can hold: year_of indexes with serial / 365, which is 300 for the last
// serial, 109574.
constexpr std::int32_t TABLE_YEARS = 301;  // 1900..2200

// Entry y - 1900: whether y is leap (1900 counts as leap).
constexpr std::array<bool, TABLE_YEARS> LEAP = [] {
    std::array<bool, TABLE_YEARS> t{};
    for (std::int32_t i = 0; i < TABLE_YEARS; ++i) t[i] = Date::is_leap(FIRST_TABLE_YEAR + i);
    return t;
}();

// Entry y - 1900: the serial of 31 December of year y - 1.
constexpr std::array<std::int32_t, TABLE_YEARS> YEAR_OFFSET = [] {
    std::array<std::int32_t, TABLE_YEARS> t{};
    std::int32_t serial = 0;
    for (std::int32_t i = 0; i < TABLE_YEARS; ++i) {
        // Stored before this year's own length is added, so the entry for 1901 is 366 and its 1
        // January is 366 + 1 = 367.
        t[i] = serial;
        serial += LEAP[i] ? 366 : 365;
    }
    return t;
}();
// Ties the table to Date's limits: 366 is the serial just before MIN_SERIAL, and the entry for
// 2200 equals MAX_SERIAL.
static_assert(YEAR_OFFSET[0] == 0 && YEAR_OFFSET[1] == 366 && YEAR_OFFSET[300] == 109574);

// [leap][m - 1]: the days before month m; entry 12 is the year's length.
constexpr std::int32_t MONTH_OFFSET[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// [leap][m - 1]: the length of month m.
constexpr std::int32_t MONTH_LENGTH[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

[[noreturn]] void serial_out_of_range(std::int64_t serial) {
    fatal(fmt("Date's serial number ({}) outside allowed range [{}-{}], i.e. [1901-01-01, 2199-12-31]", serial,
              Date::MIN_SERIAL, Date::MAX_SERIAL));
}

// Takes 64 bits so that advance_wide can test a sum before narrowing it to a serial.
inline void check_serial(std::int64_t serial) {
    if (serial < Date::MIN_SERIAL || serial > Date::MAX_SERIAL) [[unlikely]]
        serial_out_of_range(serial);
}

inline void check_month(std::int32_t m) {
    ORV_ASSERT(m >= 1 && m <= 12, "month {} outside January-December range [1,12]", m);
}

inline void check_year(std::int32_t y) {
    ORV_ASSERT(y >= Date::MIN_YEAR && y <= Date::MAX_YEAR, "year {} out of bound. It must be in [1901,2199]", y);
}

// The year of a valid serial, without a loop over years.
inline std::int32_t year_of(std::int32_t serial) {
    // Dividing by 365 ignores leap days, which add up to far less than a year over the range, so
    // the guess is right or one year too high. Serial 731 (31 December 1901) gives i = 2; entry 2
    // is 731, not below the serial, so the year is 1901. Serial 732 passes the test and gives
    // 1902.
    const std::int32_t i = serial / 365;
    return YEAR_OFFSET[i] < serial ? FIRST_TABLE_YEAR + i : FIRST_TABLE_YEAR - 1 + i;
}

// The month (1..12) holding a day of the year.
inline std::int32_t month_of(std::int32_t day_of_year, bool leap) {
    const std::int32_t* offset = MONTH_OFFSET[leap ? 1 : 0];
    // A guess from 30-day months, corrected by the loops below. Day 60 of a common year starts at
    // month 2, and since 60 > 59 it moves on to March. The clamp keeps days below 30 and above 389
    // from indexing outside the row.
    std::int32_t m = std::clamp(day_of_year / 30, 1, 12);
    while (day_of_year <= offset[m - 1]) --m;
    while (day_of_year > offset[m]) ++m;
    return m;
}

struct Fields {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
};

// Needs a serial in range; the null date would give a negative table index.
inline Fields fields_of(std::int32_t serial) {
    const std::int32_t y = year_of(serial);
    const std::int32_t doy = serial - YEAR_OFFSET[y - FIRST_TABLE_YEAR];
    const bool leap = LEAP[y - FIRST_TABLE_YEAR];
    const std::int32_t m = month_of(doy, leap);
    return Fields{y, m, doy - MONTH_OFFSET[leap ? 1 : 0][m - 1]};
}

// Rounds toward minus infinity, where plain division rounds toward zero: -1 / 12 is 0, but this
// gives -1. Months before January thus fall in the previous year.
inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace date_detail

Month month_from_ordinal(std::int32_t n) {
    date_detail::check_month(n);
    return static_cast<Month>(n);
}

Weekday weekday_from_ordinal(std::int32_t n) {
    ORV_ASSERT(n >= 1 && n <= 7, "weekday ordinal {} outside range [1,7]", n);
    return static_cast<Weekday>(n);
}

Date::Date(std::int32_t day, Month month, std::int32_t year) {
    using namespace date_detail;
    // Year and month are checked before the lookups because both are used as table indexes; the
    // day limit then comes from the table.
    check_year(year);
    const auto m = static_cast<std::int32_t>(month);
    check_month(m);
    const bool leap = LEAP[year - FIRST_TABLE_YEAR];
    const std::int32_t length = MONTH_LENGTH[leap ? 1 : 0][m - 1];
    ORV_ASSERT(day >= 1 && day <= length, "day {} outside month ({}) day-range [1,{}]", day, m, length);
    serial_ = YEAR_OFFSET[year - FIRST_TABLE_YEAR] + MONTH_OFFSET[leap ? 1 : 0][m - 1] + day;
}

Date Date::from_serial(serial_type serial) {
    date_detail::check_serial(serial);
    return Date(serial, 0);
}

// Field queries check the serial too: the null date would otherwise index
// before the start of the tables.
std::int32_t Date::year() const {
    date_detail::check_serial(serial_);
    return date_detail::year_of(serial_);
}

Month Date::month() const {
    date_detail::check_serial(serial_);
    return static_cast<Month>(date_detail::fields_of(serial_).month);
}

std::int32_t Date::day_of_month() const {
    date_detail::check_serial(serial_);
    return date_detail::fields_of(serial_).day;
}

std::int32_t Date::day_of_year() const {
    date_detail::check_serial(serial_);
    const std::int32_t y = date_detail::year_of(serial_);
    return serial_ - date_detail::YEAR_OFFSET[y - date_detail::FIRST_TABLE_YEAR];
}

Weekday Date::weekday() const {
    date_detail::check_serial(serial_);
    // Serial 1 counts as a Sunday, so the remainder is already the weekday number, except that
    // Saturday leaves 0. Serial 367 leaves 3, a Tuesday.
    const std::int32_t w = serial_ % 7;
    return static_cast<Weekday>(w == 0 ? 7 : w);
}

Date Date::end_of_month() const {
    date_detail::check_serial(serial_);
    const auto f = date_detail::fields_of(serial_);
    const bool leap = date_detail::LEAP[f.year - date_detail::FIRST_TABLE_YEAR];
    // Needs no range check: the result stays in the month of a checked date, and the range ends on
    // the last day of a month.
    return Date(serial_ + date_detail::MONTH_LENGTH[leap ? 1 : 0][f.month - 1] - f.day, 0);
}

bool Date::is_end_of_month() const {
    date_detail::check_serial(serial_);
    const auto f = date_detail::fields_of(serial_);
    const bool leap = date_detail::LEAP[f.year - date_detail::FIRST_TABLE_YEAR];
    return f.day == date_detail::MONTH_LENGTH[leap ? 1 : 0][f.month - 1];
}

std::int32_t Date::month_length(Month month, std::int32_t year) {
    const auto m = static_cast<std::int32_t>(month);
    date_detail::check_month(m);
    // Calls is_leap instead of reading LEAP, so the year may lie outside the table.
    return date_detail::MONTH_LENGTH[is_leap(year) ? 1 : 0][m - 1];
}

Date Date::advance(std::int32_t n, TimeUnit unit) const { return advance_wide(n, unit); }

// n is 64-bit so that negating or scaling any 32-bit count cannot overflow.
Date Date::advance_wide(std::int64_t n, TimeUnit unit) const {
    using namespace date_detail;
    switch (unit) {
        case TimeUnit::Days:
        case TimeUnit::Weeks: {
            // Only the result is checked here, not the starting serial. The sum is 64-bit, so even
            // the largest 32-bit count of weeks reaches the check without wrapping.
            const std::int64_t serial = serial_ + (unit == TimeUnit::Weeks ? 7 * n : n);
            check_serial(serial);
            return Date(static_cast<serial_type>(serial), 0);
        }
        case TimeUnit::Months: {
            check_serial(serial_);
            const auto f = fields_of(serial_);
            // One month back from January gives -1: floor_div makes that the previous year, and -1
            // + 12 + 1 below makes it month 12.
            const std::int64_t months0 = f.month - 1 + n;  // zero-based month count from January of f.year
            const std::int64_t y = f.year + floor_div(months0, 12);
            // Must come before the narrowing cast and the LEAP lookup, as it keeps the index
            // inside the table. Year 1900 passes here but is then refused by the constructor's
            // check_year.
            ORV_ASSERT(y >= 1900 && y <= MAX_YEAR, "year {} out of bounds. It must be in [1901,2199]", y);
            const auto year = static_cast<std::int32_t>(y);
            const auto m = static_cast<std::int32_t>(months0 - 12 * floor_div(months0, 12)) + 1;
            const std::int32_t length = MONTH_LENGTH[LEAP[year - FIRST_TABLE_YEAR] ? 1 : 0][m - 1];
            return Date(std::min(f.day, length), static_cast<Month>(m), year);
        }
        case TimeUnit::Years: {
            check_serial(serial_);
            const auto f = fields_of(serial_);
            const std::int64_t y = f.year + n;
            ORV_ASSERT(y >= 1900 && y <= MAX_YEAR, "year {} out of bounds. It must be in [1901,2199]", y);
            const auto year = static_cast<std::int32_t>(y);
            std::int32_t day = f.day;
            // 29 February is the one day that a change of year can make invalid: 29 February 2024
            // plus one year is 28 February 2025.
            if (day == 29 && f.month == 2 && !LEAP[year - FIRST_TABLE_YEAR]) day = 28;
            return Date(day, static_cast<Month>(f.month), year);
        }
        default: fatal("undefined time units for serial-number date arithmetic");
    }
}

Date Date::nth_weekday(std::int32_t n, Weekday weekday, Month month, std::int32_t year) {
    using namespace date_detail;
    ORV_ASSERT(n >= 1, "zeroth day of week in a given (month, year) is undefined");
    ORV_ASSERT(n <= 5, "no more than 5 weekday in a given (month, year)");
    check_year(year);
    const auto w = static_cast<std::int32_t>(weekday);
    ORV_ASSERT(w >= 1 && w <= 7, "weekday ordinal {} outside range [1,7]", w);
    const auto first = static_cast<std::int32_t>(Date(1, month, year).weekday());
    // The offset from the 1st to the first matching weekday, plus whole weeks; 7 is added when
    // that weekday comes earlier in the week than the 1st. For the third Wednesday of March 2024
    // the 1st is a Friday (6), so 1 + (4 - 6) + 14 + 7 = 20. A fifth one that does not exist gives
    // a day past the month's end, which the constructor refuses.
    const std::int32_t day = 1 + (w - first) + 7 * (n - 1) + (w < first ? 7 : 0);
    return Date(day, month, year);
}

Date& Date::operator+=(std::int32_t days) { return *this = advance_wide(days, TimeUnit::Days); }
// Widened before the negation, because the most negative 32-bit value has no positive counterpart.
Date& Date::operator-=(std::int32_t days) { return *this = advance_wide(-static_cast<std::int64_t>(days), TimeUnit::Days); }
Date& Date::operator+=(const Period& p) { return *this = *this + p; }
Date& Date::operator-=(const Period& p) { return *this = *this - p; }

Date operator+(Date d, std::int32_t days) { return d += days; }
Date operator-(Date d, std::int32_t days) { return d -= days; }
Date operator+(Date d, const Period& p) { return d.advance(p.length(), p.unit()); }
Date operator-(Date d, const Period& p) { return d.advance_wide(-static_cast<std::int64_t>(p.length()), p.unit()); }

void display(std::string& out, Date d) {
    if (d.is_null()) {
        out += "null date";
        return;
    }
    const auto f = date_detail::fields_of(d.serial_number());
    char buf[11];
    // Fills the field from its last digit backwards, which pads with leading zeros: month 3
    // becomes 03.
    const auto put = [&buf](int at, std::int32_t value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) buf[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, f.year, 4);
    buf[4] = '-';
    put(5, f.month, 2);
    buf[7] = '-';
    put(8, f.day, 2);
    out.append(buf, 10);
}

void display_debug(std::string& out, Date d) {
    out += "Date { serial_number: ";
    display(out, d.serial_number());
    out += " }";
}

}  // namespace orvane
