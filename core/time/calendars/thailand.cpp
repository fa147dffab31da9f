#include "core/time/calendars/thailand.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace thailand_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// The lunar, substitute and one-off closings of each year (none in 2002 to
// 2004 besides the recurring holidays). The Cabinet's bridge days are in none
// of them (below).
constexpr std::array SET_ROWS = std::to_array<HolidayRow>({
    {2000, "21 Feb; 5,17 May; 17 Jul"},
    {2001, "8 Feb; 7-8 May; 6 Jul"},
    {2005, "23 Feb; 5,23 May; 1,22 Jul"},
    // 20 September 2006, the day after the coup, a declared bank holiday.
    {2006, "13 Feb; 19 Apr; 5,12 May; 12-13 Jun; 11 Jul; 20 Sep"},
    {2007, "5 Mar; 7,31 May; 30 Jul; 24 Dec"},
    {2008, "21 Feb; 5,19 May; 1,17 Jul"},
    {2009, "9 Feb; 5,8 May; 1,7 Jul"},
    {2010, "1 Mar; 5,20-21,28 May; 1,26 Jul"},
    {2011, "18 Feb; 5,17 May; 1,15 Jul"},
    {2012, "7 Mar; 7 May; 4 Jun; 2 Aug"},
    {2013, "25 Feb; 6,24 May; 1,22 Jul"},
    {2014, "14 Feb; 5,13 May; 1,11 Jul"},
    {2015, "4 Mar; 5 May; 1 Jun; 1,30 Jul"},
    {2016, "22 Feb; 5,20 May; 1,19 Jul"},
    {2017, "13 Feb; 10 May; 10,28 Jul; 13,26 Oct"},
    {2018, "1 Mar; 29 May; 27,30 Jul; 15 Oct"},
    {2019, "19 Feb; 6,20 May; 3 Jun; 16,29 Jul; 14 Oct"},
    {2020, "10 Feb; 4,6 May; 3 Jun; 6,28 Jul; 4,7 Sep; 13 Oct"},
    {2021, "12,26 Feb; 4,26 May; 3 Jun; 26,28 Jul; 24 Sep; 13,22 Oct"},
    {2022, "16 Feb; 4,16 May; 3 Jun; 13,28 Jul; 13 Oct"},
    {2023, "6 Mar; 4 May; 5 Jun; 28 Jul; 1 Aug; 13 Oct"},
    {2024, "26 Feb; 6,22 May; 3 Jun; 22,29 Jul; 14 Oct"},
    {2025, "12 Feb; 5,12 May; 3 Jun; 10,28 Jul; 13 Oct"},
    {2026, "3 Mar; 4 May; 1,3 Jun; 28-29 Jul; 13 Oct"},
    {2027, "22 Feb; 4,20 May; 3 Jun; 19,28 Jul; 13 Oct"},
});
constexpr DatedHolidays SET_HOLIDAYS(holiday_dates<holiday_count(SET_ROWS)>(SET_ROWS, WeekdaysOnly::Yes));
static_assert(rows_cover_years(SET_ROWS, Thailand::FIRST_TABULATED_YEAR, Thailand::LAST_TABULATED_YEAR),
              "the guard's first year starts a run of rows through the last");

// The bridge days the Cabinet declared (a weekday between a holiday and a
// weekend given off) on which the banks closed too, each made a holiday of
// the exchange: closed, in every year. A bridge day for government offices
// alone is a business day and has no row. A closing row that holds one of
// these days does not compile.
constexpr std::array BRIDGE_ROWS = std::to_array<HolidayRow>({
    {2009, "2 Jan; 6 Jul"},
    {2010, "13 Aug"},
    {2011, "16 May"},
    {2012, "9 Apr"},
    {2013, "30 Dec"},
    {2014, "11 Aug"},
    {2015, "2 Jan; 4 May"},
    {2016, "6 May; 18 Jul"},
    {2020, "27 Jul; 11 Dec"},
    {2022, "29 Jul; 14 Oct"},
    {2023, "5 May; 29 Dec"},
    {2024, "12 Apr"},
});
constexpr std::array BRIDGE_DAYS = holiday_dates<holiday_count(BRIDGE_ROWS)>(BRIDGE_ROWS, WeekdaysOnly::Yes);
constexpr DatedHolidays SET_BRIDGE_DAYS(BRIDGE_DAYS);
static_assert(none_listed(BRIDGE_DAYS, SET_HOLIDAYS), "a bridge day is in no closing row");
static_assert(rows_within_years(BRIDGE_ROWS, Thailand::FIRST_TABULATED_YEAR, Thailand::LAST_TABULATED_YEAR),
              "a bridge day lies in the years of the table");

// A holiday on dd mm, and on the Monday after when it falls on a weekend.
bool with_substitute(const DayFields& f, std::int32_t dd, Month mm) {
    return f.month == mm && (f.day == dd || (f.weekday == W::Monday && (f.day == dd + 1 || f.day == dd + 2)));
}

// Songkran, 13 to 15 April, and when any of its days falls on a weekend the
// first weekday after it (one day, however many of its days the weekend
// takes): 16 April on a Monday, Tuesday or Wednesday (13 April on a Friday,
// Saturday or Sunday), 17 April on a Monday (15 April on a Saturday).
bool songkran(const DayFields& f) {
    if (f.year == 2020 || f.month != M::April) return false;
    const W w = f.weekday;
    return (f.day >= 13 && f.day <= 15) ||
           (f.day == 16 && (w == W::Monday || w == W::Tuesday || w == W::Wednesday)) ||
           (f.day == 17 && w == W::Monday);
}

// New Year's Eve on a weekend gives the Tuesday after: 3 January after a
// Saturday (2 January being New Year's Day's substitute), 2 January after a
// Sunday (New Year's Day on the Monday).
bool new_years_eve_substitute(const DayFields& f) {
    return f.month == M::January && f.weekday == W::Tuesday && (f.day == 2 || f.day == 3);
}

bool set_holiday(const DayFields& f) {
    const bool chulalongkorn =
        f.year == 2021 ? on(f, 23, M::October) : with_substitute(f, 23, M::October);
    return with_substitute(f, 1, M::January) || new_years_eve_substitute(f) || with_substitute(f, 6, M::April) ||
           songkran(f) ||
           with_substitute(f, 1, M::May) || with_substitute(f, 12, M::August) || chulalongkorn ||
           with_substitute(f, 5, M::December) || with_substitute(f, 10, M::December) || on(f, 31, M::December) ||
           SET_HOLIDAYS.contains(f.year, f.day_of_year) || SET_BRIDGE_DAYS.contains(f.year, f.day_of_year);
}

}  // namespace thailand_detail

namespace thailand {

std::span<const HolidayDate> bridge_days() { return thailand_detail::BRIDGE_DAYS; }

bool SetImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    require_tabulated_year(
        f.year, Thailand::LAST_TABULATED_YEAR,
        "Thailand public/lunar holidays are tabulated only through {}; year {} is beyond the supported horizon");
    return !is_weekend(f.weekday) && !thailand_detail::set_holiday(f);
}

}  // namespace thailand

Calendar Thailand::make() { return Calendar::from_impl(std::make_shared<const thailand::SetImpl>()); }

}  // namespace orvane
