/*
 * Answers whether a day is a business day in Wellington or Auckland. Both calendars first go
 * through common_is_business_day, which rejects years past the Matariki table, then weekends and
 * the national holidays. Only a day that passes is tested against the market's own anniversary
 * Monday. Fixed dates, Easter offsets and Monday windows are computed from the day's fields, while
 * Matariki is looked up in a table built at compile time.
 */
#include "core/time/calendars/new_zealand.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace newzealand_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// Matariki follows the lunar calendar: one Friday a year, set in advance.
constexpr std::array MATARIKI_ROWS = std::to_array<HolidayRow>({
    {2022, "24 Jun"}, {2023, "14 Jul"}, {2024, "28 Jun"}, {2025, "20 Jun"}, {2026, "10 Jul"}, {2027, "25 Jun"},
    {2028, "14 Jul"}, {2029, "6 Jul"},  {2030, "21 Jun"}, {2031, "11 Jul"}, {2032, "2 Jul"},  {2033, "24 Jun"},
    {2034, "7 Jul"},  {2035, "29 Jun"}, {2036, "18 Jul"}, {2037, "10 Jul"}, {2038, "25 Jun"}, {2039, "15 Jul"},
    {2040, "6 Jul"},  {2041, "19 Jul"}, {2042, "11 Jul"}, {2043, "3 Jul"},  {2044, "24 Jun"}, {2045, "7 Jul"},
    {2046, "29 Jun"}, {2047, "19 Jul"}, {2048, "3 Jul"},  {2049, "25 Jun"}, {2050, "15 Jul"}, {2051, "30 Jun"},
    {2052, "21 Jun"},
});
constexpr DatedHolidays MATARIKI(holiday_dates<holiday_count(MATARIKI_ROWS)>(MATARIKI_ROWS, WeekdaysOnly::Yes));

bool monday_or_tuesday(W w) { return w == W::Monday || w == W::Tuesday; }

// dd mm, and from 2014 Monday dd + 1 or dd + 2 (the substitute of a weekend).
bool with_substitute_from_2014(const DayFields& f, std::int32_t dd, Month mm) {
    // Saturday 6 February 2021 gives Monday the 8th (dd + 2); Sunday 25 April 2021 gives Monday
    // the 26th (dd + 1).
    return f.month == mm &&
           (f.day == dd || (f.year >= 2014 && f.weekday == W::Monday && (f.day == dd + 1 || f.day == dd + 2)));
}

bool common_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // Two holidays in a row can need two substitutes, hence Tuesday as well. With 1 January 2022 a
    // Saturday, Monday the 3rd and Tuesday the 4th are both off; with 1 January 2023 a Sunday,
    // only Tuesday the 3rd is added.
    const bool new_year = f.month == M::January &&
                          (f.day == 1 || f.day == 2 || ((f.day == 3 || f.day == 4) && monday_or_tuesday(f.weekday)));
    const bool christmas = f.month == M::December &&
                           (f.day == 25 || f.day == 26 || ((f.day == 27 || f.day == 28) && monday_or_tuesday(f.weekday)));
    return new_year || with_substitute_from_2014(f, 6, M::February) || f.day_of_year == em - 3 ||
           f.day_of_year == em || with_substitute_from_2014(f, 25, M::April) || monday_between(f, 1, 7, M::June) ||
           MATARIKI.contains(f.year, f.day_of_year) || (f.year == 2022 && on(f, 26, M::September)) ||
           monday_between(f, 22, 28, M::October) || christmas;
}

}  // namespace newzealand_detail

namespace newzealand {

bool common_is_business_day(Date d) {
    const DayFields f = day_fields(d);
    // The year is checked before the weekend, so a Saturday in 2053 fails too instead of returning
    // false.
    require_tabulated_year(
        f.year, NewZealand::LAST_TABULATED_YEAR,
        "New Zealand's Matariki holiday is tabulated only through {}; year {} is beyond the supported horizon");
    return !market_rules::is_saturday_or_sunday(f.weekday) && !newzealand_detail::common_holiday(f);
}

bool WellingtonImpl::is_business_day(Date d) const {
    if (!common_is_business_day(d)) return false;
    // Seven consecutive dates hold exactly one Monday, here the one nearest 22 January.
    return !market_rules::monday_between(day_fields(d), 19, 25, Month::January);
}

bool AucklandImpl::is_business_day(Date d) const {
    if (!common_is_business_day(d)) return false;
    const DayFields f = day_fields(d);
    // The Monday nearest 29 January: the window of 26 January to 1 February crosses a month end,
    // so it is spelled out in two parts. In 2021 it is 1 February.
    const bool anniversary = f.weekday == Weekday::Monday && ((f.month == Month::January && f.day >= 26) ||
                                                              (f.month == Month::February && f.day == 1));
    return !anniversary;
}

}  // namespace newzealand

Calendar NewZealand::make(newzealand::Market market) {
    // Any value other than Wellington yields Auckland.
    if (market == newzealand::Market::Wellington)
        return Calendar::from_impl(std::make_shared<const newzealand::WellingtonImpl>());
    return Calendar::from_impl(std::make_shared<const newzealand::AucklandImpl>());
}

}  // namespace orvane
