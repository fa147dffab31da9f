#include "core/time/calendar_impl.hpp"

#include <array>
#include <memory>
#include <new>

#include "core/error.hpp"
#include "support/fatal.hpp"
#include "support/format.hpp"

namespace orvane {

namespace calendar_impl_detail {

// [leap][m]: the days before month m + 1; entry 12 is the year's length.
constexpr std::int32_t DAYS_BEFORE_MONTH[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// Entry y - 1900: the serial of 31 December of year y - 1 (years 1900..2200),
// so that the fields of a date come from one division and two look-ups.
constexpr std::array<std::int32_t, 301> YEAR_OFFSET = [] {
    std::array<std::int32_t, 301> t{};
    std::int32_t serial = 0;
    for (std::int32_t i = 0; i < 301; ++i) {
        t[i] = serial;
        serial += Date::is_leap(1900 + i) ? 366 : 365;
    }
    return t;
}();
static_assert(YEAR_OFFSET[1] == 366 && YEAR_OFFSET[300] == 109574);

void beyond_horizon(std::int32_t year, std::int32_t last_year, std::string_view text) {
    fatal(fmt(text, last_year, year));
}

// The answer table: one word per block of 32 serials from 1 January 1901,
// the answers in the low 32 bits.
constexpr std::uint64_t BLOCK_FILLED = std::uint64_t{1} << 32;
constexpr std::uint64_t BLOCK_BY_RULES = std::uint64_t{1} << 33;
constexpr std::int32_t BLOCKS = (Date::MAX_SERIAL - Date::MIN_SERIAL) / 32 + 1;

}  // namespace calendar_impl_detail

bool CalendarImpl::business_day(Date d) const {
    using namespace calendar_impl_detail;
    const std::int32_t s = d.serial_number();
    if (s < Date::MIN_SERIAL || s > Date::MAX_SERIAL || !has_constant_rules()) return is_business_day(d);
    if (!table_) {
        if (++queries_ < TABLE_AFTER) return is_business_day(d);
        try {
            table_ = std::make_unique<std::uint64_t[]>(BLOCKS);
        } catch (const std::bad_alloc&) {
            queries_ = 0;
            return is_business_day(d);
        }
    }
    const std::int32_t offset = s - Date::MIN_SERIAL;
    std::uint64_t& block = table_[offset >> 5];
    if (!(block & BLOCK_FILLED)) block = fill_block(Date::MIN_SERIAL + (offset & ~31));
    if (block & BLOCK_BY_RULES) return is_business_day(d);
    return ((block >> (offset & 31)) & 1U) != 0;
}

std::uint64_t CalendarImpl::fill_block(std::int32_t first_serial) const {
    using namespace calendar_impl_detail;
    std::uint64_t block = BLOCK_FILLED;
    try {
        for (std::int32_t k = 0; k < 32 && first_serial + k <= Date::MAX_SERIAL; ++k)
            if (is_business_day(Date::from_serial(first_serial + k))) block |= std::uint64_t{1} << k;
    } catch (const CoreError&) {
        return BLOCK_FILLED | BLOCK_BY_RULES;
    } catch (const FatalError&) {
        return BLOCK_FILLED | BLOCK_BY_RULES;
    }
    return block;
}

DayFields day_fields(Date d) {
    using namespace calendar_impl_detail;
    const std::int32_t s = d.serial_number();
    if (s < Date::MIN_SERIAL || s > Date::MAX_SERIAL) [[unlikely]]
        (void)d.year();  // throws the date's own range message
    const std::int32_t i = s / 365;
    const std::int32_t year = YEAR_OFFSET[i] < s ? 1900 + i : 1899 + i;
    const std::int32_t doy = s - YEAR_OFFSET[year - 1900];
    const std::int32_t* before = DAYS_BEFORE_MONTH[Date::is_leap(year) ? 1 : 0];
    std::int32_t m = doy / 32 + 1;  // at most one month early
    while (doy > before[m]) ++m;
    const std::int32_t w = s % 7;
    return DayFields{doy - before[m - 1], static_cast<Month>(m), year, doy, static_cast<Weekday>(w == 0 ? 7 : w)};
}

}  // namespace orvane
