#include "core/time/calendars/saudi_arabia.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace saudiarabia_detail {

using namespace market_rules;

using M = Month;

// The first day of Eid al-Adha, 1998 to 2027: the day after the standing at
// Arafat, as Saudi Arabia kept it on the announcement of the Supreme Judicial
// Council (later the Supreme Court), which now and then differs from the
// computed calendar: tools/hijri_months.py sets each row against the Umm
// al-Qura rule, and docs/calendars.md names the rows that differ. The
// standing at Arafat was on Friday 22 February 2002, Monday 10 February 2003,
// Wednesday 19 January 2005 (after a corrected announcement), Friday 29
// December 2006 (the feast began on the day of Saddam Hussein's execution),
// Tuesday 18 December 2007 (Dhu al-Hijja from 10 December, on a sighting
// reported before the conjunction), Wednesday 23 September 2015, Sunday 11
// September 2016, Monday 20 August 2018, Saturday 10 August 2019 and Friday 8
// July 2022.
constexpr std::array<HolidayDate, 31> EID_AL_ADHA{{
    {7, 4, 1998},   {27, 3, 1999},  {16, 3, 2000},  {5, 3, 2001},   {23, 2, 2002},  {11, 2, 2003},
    {1, 2, 2004},   {20, 1, 2005},  {10, 1, 2006},  {30, 12, 2006}, {19, 12, 2007}, {8, 12, 2008},
    {27, 11, 2009}, {16, 11, 2010}, {6, 11, 2011},  {26, 10, 2012}, {15, 10, 2013}, {4, 10, 2014},
    {24, 9, 2015},  {12, 9, 2016},  {1, 9, 2017},   {21, 8, 2018},  {11, 8, 2019},  {31, 7, 2020},
    {20, 7, 2021},  {9, 7, 2022},   {28, 6, 2023},  {16, 6, 2024},  {6, 6, 2025},   {27, 5, 2026},
    // Computed ahead by the Umm al-Qura calendar's rule: Dhu al-Hijja begins on
    // the day after the 29th of Dhu al-Qa'da (6 May 2027) when the conjunction
    // comes before sunset at Mecca and the moon sets after the sun there.
    {16, 5, 2027},
}};

// The first day of Eid al-Fitr, 2001 to 2029 (the rows after 2027 lie beyond
// the horizon and are never reached); in 2016 Ramadan ended after 29 days,
// and the feast began on 5 July.
constexpr std::array<HolidayDate, 29> EID_AL_FITR{{
    {16, 12, 2001}, {5, 12, 2002},  {25, 11, 2003}, {13, 11, 2004}, {3, 11, 2005},  {23, 10, 2006},
    {12, 10, 2007}, {30, 9, 2008},  {20, 9, 2009},  {10, 9, 2010},  {30, 8, 2011},  {19, 8, 2012},
    {8, 8, 2013},   {28, 7, 2014},  {17, 7, 2015},  {5, 7, 2016},   {25, 6, 2017},  {15, 6, 2018},
    {4, 6, 2019},   {24, 5, 2020},  {13, 5, 2021},  {2, 5, 2022},   {21, 4, 2023},  {10, 4, 2024},
    {30, 3, 2025},  {20, 3, 2026},
    // Computed ahead by the Umm al-Qura calendar's rule: Shawwal begins on the
    // day after the 29th of Ramadan (8 March 2027) when the conjunction comes
    // before sunset at Mecca and the moon sets after the sun there.
    {9, 3, 2027},   {26, 2, 2028},  {14, 2, 2029},
}};
static_assert(EID_AL_FITR.front().year == SaudiArabia::FIRST_TABULATED_YEAR,
              "the guard's first year is the first Eid al-Fitr row's");

// Each Eid closes six days: from the day before the first day to four days
// after it.
constexpr std::int32_t WINDOW_FIRST = -1;
constexpr std::int32_t WINDOW_LAST = 4;
constexpr std::size_t WINDOW_DAYS = WINDOW_LAST - WINDOW_FIRST + 1;

constexpr std::int32_t month_length(std::int32_t month, std::int32_t year) {
    constexpr std::int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month - 1] + (month == 2 && dated_holidays_detail::is_leap(year) ? 1 : 0);
}

// The date k days after h (k may be negative), across month and year ends.
constexpr HolidayDate add_days(HolidayDate h, std::int32_t k) {
    h.day += k;
    while (h.day < 1) {
        if (--h.month < 1) {
            h.month = 12;
            --h.year;
        }
        h.day += month_length(h.month, h.year);
    }
    while (h.day > month_length(h.month, h.year)) {
        h.day -= month_length(h.month, h.year);
        if (++h.month > 12) {
            h.month = 1;
            ++h.year;
        }
    }
    return h;
}

// Every day of every window, expanded once at compile time so that a query is
// a look-up in its own year's slice.
constexpr std::size_t EID_DAYS = (EID_AL_ADHA.size() + EID_AL_FITR.size()) * WINDOW_DAYS;

constexpr std::array<HolidayDate, EID_DAYS> eid_windows() {
    std::array<HolidayDate, EID_DAYS> out{};
    std::size_t i = 0;
    const auto expand = [&out, &i](const auto& anchors) {
        for (const HolidayDate& h : anchors)
            for (std::int32_t k = WINDOW_FIRST; k <= WINDOW_LAST; ++k) out[i++] = add_days(h, k);
    };
    expand(EID_AL_ADHA);
    expand(EID_AL_FITR);
    return out;
}

constexpr DatedHolidays EID_HOLIDAYS(eid_windows());

constexpr std::array<IslamicFeastDate, EID_AL_ADHA.size() + EID_AL_FITR.size()> tagged_anchors() {
    std::array<IslamicFeastDate, EID_AL_ADHA.size() + EID_AL_FITR.size()> out{};
    std::size_t i = 0;
    for (const HolidayDate& h : EID_AL_ADHA) out[i++] = IslamicFeastDate{IslamicFeast::EidAlAdha, h};
    for (const HolidayDate& h : EID_AL_FITR) out[i++] = IslamicFeastDate{IslamicFeast::EidAlFitr, h};
    return out;
}

constexpr auto EID_ANCHORS = tagged_anchors();

constexpr DatedHolidays SPECIAL_HOLIDAYS(std::array<HolidayDate, 3>{{
    {26, 2, 2011},
    {19, 3, 2011},
    {23, 11, 2022},  // the day after the national team's World Cup win
}});

// The last day of the Thursday-Friday weekend: Friday 28 June 2013.
constexpr Date::serial_type LAST_THURSDAY_FRIDAY_WEEKEND = 41453;

bool is_weekend_on(Date::serial_type serial, Weekday w) {
    if (serial <= LAST_THURSDAY_FRIDAY_WEEKEND) return w == Weekday::Thursday || w == Weekday::Friday;
    return w == Weekday::Friday || w == Weekday::Saturday;
}

// Founding Day, a holiday since 2022.
constexpr std::int32_t FIRST_FOUNDING_DAY_YEAR = 2022;
// National Day (23 September), a holiday since the royal order of 2005.
constexpr std::int32_t FIRST_NATIONAL_DAY_YEAR = 2005;
// From 2017 a national holiday on the weekend gives a weekday off: the
// Thursday before one on a Friday, the Sunday after one on a Saturday.
constexpr std::int32_t FIRST_WEEKEND_SUBSTITUTE_YEAR = 2017;

// A holiday on dd mm with its weekend substitute; dd must have both
// neighbours in its month.
bool with_weekend_substitute(const DayFields& f, std::int32_t dd, Month mm) {
    if (f.month != mm) return false;
    if (f.day == dd) return true;
    if (f.year < FIRST_WEEKEND_SUBSTITUTE_YEAR) return false;
    return (f.day == dd - 1 && f.weekday == Weekday::Thursday) || (f.day == dd + 1 && f.weekday == Weekday::Sunday);
}

bool is_holiday(const DayFields& f) {
    return EID_HOLIDAYS.contains(f.year, f.day_of_year) ||
           (f.year >= FIRST_NATIONAL_DAY_YEAR && with_weekend_substitute(f, 23, M::September)) ||
           (f.year >= FIRST_FOUNDING_DAY_YEAR && with_weekend_substitute(f, 22, M::February)) ||
           SPECIAL_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace saudiarabia_detail

namespace saudiarabia {

bool TadawulImpl::is_weekend_on(Date d) const {
    return saudiarabia_detail::is_weekend_on(d.serial_number(), d.weekday());
}

std::span<const IslamicFeastDate> islamic_feast_dates() { return saudiarabia_detail::EID_ANCHORS; }

bool TadawulImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    require_tabulated_year(f.year, SaudiArabia::LAST_TABULATED_YEAR,
                           "Saudi Arabia Islamic (Eid) holidays are tabulated only through {}; year {} is beyond "
                           "the supported horizon");
    return !saudiarabia_detail::is_weekend_on(d.serial_number(), f.weekday) && !saudiarabia_detail::is_holiday(f);
}

}  // namespace saudiarabia

Calendar SaudiArabia::make() { return Calendar::from_impl(std::make_shared<const saudiarabia::TadawulImpl>()); }

}  // namespace orvane
