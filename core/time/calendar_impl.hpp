// CalendarImpl: the holiday rules of one market, and the helpers that market
// rule objects are written with.
//
// Writing a market rule object
// ----------------------------
// A market is a stateless class derived from CalendarImpl (usually from
// SatSunWeekendImpl, which supplies the Saturday/Sunday weekend), held by a
// Calendar through a shared pointer:
//
//     class SettlementImpl final : public SatSunWeekendImpl {
//     public:
//         std::string name() const override { return "US settlement"; }
//         bool is_business_day(Date d) const override;
//     };
//     Calendar UnitedStates::make(Market market) {   // a country is a struct of static factories
//         return Calendar::from_impl(std::make_shared<const SettlementImpl>());
//     }
//
// is_business_day answers from the date's fields and constant tables, without
// allocating: take the fields once with day_fields(d), test the weekend with
// is_weekend(f.weekday) (or is_weekend_on(d) when the weekend moved over
// time), then the holiday rules:
//
//     const DayFields f = day_fields(d);
//     if (is_weekend(f.weekday)) return false;
//     const std::int32_t em = easter_monday(f.year);   // core/time/calendars/easter.hpp
//     if (f.day_of_year == em - 3) return false;          // Good Friday
//     if (f.day_of_year == em) return false;              // Easter Monday
//     if (f.day == 25 && f.month == Month::December) return false;
//     return true;
//
// Feasts tied to Easter compare the day of the year with easter_monday(year)
// (Western, Gregorian computus) or orthodox_easter_monday(year) (Julian
// computus, as a Gregorian date) plus or minus a fixed offset: Good Friday is
// -3, Ascension Thursday +38, Whit Monday +49, Corpus Christi +59.
//
// Per-year holiday tables are indexed by year - first year, never searched
// line by line. A market whose tables end at a horizon year starts
// is_business_day with
//
//     require_tabulated_year(f.year, 2026,
//         "China public/lunar holidays are tabulated only through {}; year {} is beyond the supported horizon");
//
// which throws FatalError with the text, its first {} filled with the last
// tabulated year and the second with the date's year. Other preconditions use
// ORV_ASSERT (support/assert.hpp) with their fixed texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/time/date.hpp"

namespace orvane {

class CalendarImpl {
public:
    virtual ~CalendarImpl() = default;

    // The calendar's name ("US settlement", "TARGET", "weekends only").
    [[nodiscard]] virtual std::string name() const = 0;
    // Whether the date is a business day under the market's rules, weekend
    // and holidays both considered.
    [[nodiscard]] virtual bool is_business_day(Date d) const = 0;
    // Whether the weekday is a weekend day of the market.
    [[nodiscard]] virtual bool is_weekend(Weekday w) const = 0;
    // Whether the date falls on the market's weekend; overridden by a market
    // whose weekend changed over time.
    [[nodiscard]] virtual bool is_weekend_on(Date d) const { return is_weekend(d.weekday()); }
    // Whether the answers come from constant rules alone, so that a rolled
    // date may be kept; a rule object built over other calendars answers for
    // their holiday sets too.
    [[nodiscard]] virtual bool has_constant_rules() const { return true; }

    // is_business_day, read from a table of its answers once the rule object
    // has been asked often: schedules and rolls ask about the same days again
    // and again. The table is filled 32 days at a time and only consulted
    // while has_constant_rules() holds; a block that cannot be filled (a
    // date beyond the market's tables) is answered by the rules each time.
    [[nodiscard]] bool business_day(Date d) const;
    // Queries answered by the rules before a table is made. A block costs 32
    // rule answers to fill, so the table pays only on a long-lived calendar:
    // one made for a single schedule or instrument (a few thousand queries at
    // most) never builds one.
    static constexpr std::uint32_t TABLE_AFTER = 16384;

protected:
    CalendarImpl() = default;
    // A copy starts without a table.
    CalendarImpl(const CalendarImpl&) noexcept {}
    CalendarImpl& operator=(const CalendarImpl&) noexcept { return *this; }

private:
    [[nodiscard]] std::uint64_t fill_block(std::int32_t first_serial) const;

    mutable std::uint32_t queries_ = 0;
    mutable std::unique_ptr<std::uint64_t[]> table_;
};

// Base of the markets whose weekend is Saturday and Sunday.
class SatSunWeekendImpl : public CalendarImpl {
public:
    [[nodiscard]] bool is_weekend(Weekday w) const override {
        return w == Weekday::Saturday || w == Weekday::Sunday;
    }
};

// The fields of a date, taken once per business-day test.
struct DayFields {
    std::int32_t day;          // 1..31
    Month month;
    std::int32_t year;         // 1901..2199
    std::int32_t day_of_year;  // 1 January = 1
    Weekday weekday;
};

// Fatal (the serial message of Date) for the null date.
[[nodiscard]] DayFields day_fields(Date d);

namespace calendar_impl_detail {
[[noreturn]] void beyond_horizon(std::int32_t year, std::int32_t last_year, std::string_view text);
}  // namespace calendar_impl_detail

// Fatal with `text` (two {}: last_year, then year) when year is after last_year.
inline void require_tabulated_year(std::int32_t year, std::int32_t last_year, std::string_view text) {
    if (year > last_year) [[unlikely]]
        calendar_impl_detail::beyond_horizon(year, last_year, text);
}

}  // namespace orvane
