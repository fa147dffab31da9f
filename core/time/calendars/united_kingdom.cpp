#include "core/time/calendars/united_kingdom.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace unitedkingdom_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// One-off bank holidays proclaimed since the 1971 Act, and the bank holidays
// moved away from their usual Monday (the years 1977, 1995, 2002, 2012, 2020
// and 2022 below).
constexpr DatedHolidays SPECIAL_HOLIDAYS(std::array<HolidayDate, 15>{{
    {6, 6, 1977},     // spring, moved for the silver jubilee
    {7, 6, 1977},     // silver jubilee
    {29, 7, 1981},    // royal wedding
    {8, 5, 1995},     // early May, VE Day anniversary
    {31, 12, 1999},   // millennium
    {3, 6, 2002},     // golden jubilee
    {4, 6, 2002},     // spring, moved
    {29, 4, 2011},    // royal wedding
    {4, 6, 2012},     // spring, moved
    {5, 6, 2012},     // diamond jubilee
    {8, 5, 2020},     // early May, VE Day anniversary
    {2, 6, 2022},     // spring, moved
    {3, 6, 2022},     // platinum jubilee
    {19, 9, 2022},    // state funeral
    {8, 5, 2023},     // coronation
}});

bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const W w = f.weekday;
    const bool early_may = f.year != 1995 && f.year != 2020 && monday_between(f, 1, 7, M::May);
    const bool spring = f.year != 1977 && f.year != 2002 && f.year != 2012 && f.year != 2022 &&
                        monday_between(f, 25, 31, M::May);
    return on(f, 1, M::January) || ((on(f, 2, M::January) || on(f, 3, M::January)) && w == W::Monday) ||
           f.day_of_year == em - 3 || f.day_of_year == em || early_may || spring ||
           monday_between(f, 25, 31, M::August) || on(f, 25, M::December) || on(f, 26, M::December) ||
           ((on(f, 27, M::December) || on(f, 28, M::December)) && (w == W::Monday || w == W::Tuesday)) ||
           SPECIAL_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace unitedkingdom_detail

namespace unitedkingdom {

bool uk_is_business_day(Date d) {
    const DayFields f = day_fields(d);
    return !market_rules::is_saturday_or_sunday(f.weekday) && !unitedkingdom_detail::is_holiday(f);
}

}  // namespace unitedkingdom

Calendar UnitedKingdom::make(unitedkingdom::Market market) {
    switch (market) {
        case unitedkingdom::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const unitedkingdom::SettlementImpl>());
        case unitedkingdom::Market::Exchange:
            return Calendar::from_impl(std::make_shared<const unitedkingdom::ExchangeImpl>());
        case unitedkingdom::Market::Metals:
            return Calendar::from_impl(std::make_shared<const unitedkingdom::MetalsImpl>());
    }
    fatal("unknown UnitedKingdom market");
}

}  // namespace orvane
