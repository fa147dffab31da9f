#include "core/time/calendars/south_korea.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace southkorea_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// Lunar New Year, Buddha's Birthday, Chuseok, elections and the other
// closings that move from year to year. The temporary holidays are in none of
// them (below).
constexpr std::array SETTLEMENT_ROWS = std::to_array<HolidayRow>({
    {2000, "4 Feb; 13 Apr; 11 May; 11-13 Sep"},
    {2001, "23-25 Jan; 1 May; 1-2 Oct"},
    {2002, "11-13 Feb; 13 Jun; 20 Sep; 19 Dec"},
    {2003, "31 Jan; 8 May; 10-12 Sep"},
    {2004, "21-23 Jan; 15 Apr; 26 May; 27-29 Sep"},
    {2005, "8-10 Feb; 19 Sep"},
    {2006, "30 Jan; 31 May; 5-6 Oct"},
    {2007, "19 Feb; 24 May; 24-26 Sep; 19 Dec"},
    {2008, "6-8 Feb; 9 Apr; 12 May; 15 Sep"},
    {2009, "26-27 Jan; 2 Oct"},
    {2010, "15 Feb; 21 May; 2 Jun; 21-23 Sep"},
    {2011, "2-4 Feb; 10 May; 12-13 Sep"},
    {2012, "23-24 Jan; 11 Apr; 28 May; 1 Oct; 19 Dec"},
    {2013, "11 Feb; 17 May; 18-20 Sep"},
    {2014, "30-31 Jan; 6 May; 4 Jun; 8-10 Sep"},
    {2015, "18-20 Feb; 25 May; 28-29 Sep"},
    {2016, "8-10 Feb; 13 Apr; 14-16 Sep"},
    {2017, "27,30 Jan; 3,9 May; 4-6 Oct"},
    {2018, "15-16 Feb; 22 May; 13 Jun; 24-26 Sep"},
    {2019, "4-6 Feb; 12-13 Sep"},
    {2020, "24,27 Jan; 15,30 Apr; 30 Sep; 1-2 Oct"},
    {2021, "11-12 Feb; 19 May; 20-22 Sep"},
    {2022, "31 Jan; 1-2 Feb; 9 Mar; 1 Jun; 9,12 Sep"},
    {2023, "23-24 Jan; 29 May; 28-29 Sep"},
    {2024, "9,12 Feb; 10 Apr; 15 May; 16-18 Sep"},
    {2025, "28-30 Jan; 6 May; 3 Jun; 6-8 Oct"},
    {2026, "16-18 Feb; 25 May; 3 Jun; 24-25 Sep"},
    {2027, "8-9 Feb; 13 May; 14-16 Sep"},
    {2028, "26-28 Jan; 2 May; 2,4-5 Oct"},
    {2029, "12-14 Feb; 21 May; 21,24 Sep"},
    {2030, "4-5 Feb; 9 May; 11-13 Sep"},
    {2031, "22-24 Jan; 28 May; 30 Sep; 1-2 Oct"},
    {2032, "10-12 Feb; 17 May; 20-21 Sep"},
    {2033, "31 Jan; 1-2 Feb; 6 May; 7-9 Sep"},
    {2034, "20-21 Feb; 25 May; 26-28 Sep"},
    {2035, "7-9 Feb; 15 May; 17-18 Sep"},
    {2036, "28-30 Jan; 6 May; 6-7 Oct"},
    {2037, "16-17 Feb; 22 May; 23-25 Sep"},
    {2038, "3-5 Feb; 11 May; 13-15 Sep"},
    {2039, "24-26 Jan; 2 May; 4-5 Oct"},
    {2040, "13-14 Feb; 18 May; 20-21 Sep"},
    {2041, "31 Jan; 1 Feb; 7 May; 9-11 Sep"},
    {2042, "21-23 Jan; 26 May; 29-30 Sep"},
    {2043, "9-11 Feb; 18 May; 16-18 Sep"},
    {2044, "29 Jan; 1 Feb; 6 May; 4-6 Oct"},
    {2045, "16-17 Feb; 24 May; 25-27 Sep"},
    {2046, "5-7 Feb; 14 May; 14,17 Sep"},
    {2047, "25,28 Jan; 2 May; 4,7 Oct"},
    {2048, "13-14 Feb; 20 May; 21-23 Sep"},
    {2049, "1-3 Feb; 10 May; 10,13 Sep"},
    {2050, "24-25 Jan; 30 May; 29-30 Sep"},
});
constexpr DatedHolidays SETTLEMENT_HOLIDAYS(
    holiday_dates<holiday_count(SETTLEMENT_ROWS)>(SETTLEMENT_ROWS, WeekdaysOnly::Yes));

// The temporary public holidays the government declared, most of them bridge
// days (a weekday between a holiday and a weekend), on which the banks and the
// exchange closed: closed on both markets, in every year. 1 July 2002 was the
// day off for the World Cup semi-final. A row of the closings above that holds
// one of these days does not compile.
constexpr std::array TEMPORARY_HOLIDAY_ROWS = std::to_array<HolidayRow>({
    {2002, "1 Jul"},  {2015, "14 Aug"}, {2016, "6 May"}, {2017, "2 Oct"},
    {2020, "17 Aug"}, {2023, "2 Oct"},  {2024, "1 Oct"}, {2025, "27 Jan"},
});
constexpr std::array TEMPORARY_HOLIDAYS =
    holiday_dates<holiday_count(TEMPORARY_HOLIDAY_ROWS)>(TEMPORARY_HOLIDAY_ROWS, WeekdaysOnly::Yes);
constexpr DatedHolidays TEMPORARY_HOLIDAY_DAYS(TEMPORARY_HOLIDAYS);
static_assert(none_listed(TEMPORARY_HOLIDAYS, SETTLEMENT_HOLIDAYS),
              "a temporary holiday is in no row of the other closings");

// dd mm, and from first_substitute_year a Monday on dd + 1 or dd + 2 (the
// substitute of a holiday on a weekend).
bool with_monday_substitute(const DayFields& f, std::int32_t dd, Month mm, std::int32_t first_substitute_year) {
    return f.month == mm && (f.day == dd || (f.year >= first_substitute_year && f.weekday == W::Monday &&
                                             (f.day == dd + 1 || f.day == dd + 2)));
}

// Constitution Day (17 July) was a holiday until 2007 and is one again from
// 2026, with the substitute of the other national days.
bool settlement_holiday(const DayFields& f) {
    const std::int32_t y = f.year;
    return on(f, 1, M::January) || with_monday_substitute(f, 1, M::March, 2022) ||
           (y <= 2005 && on(f, 5, M::April)) || on(f, 1, M::May) || with_monday_substitute(f, 5, M::May, 2014) ||
           on(f, 6, M::June) || (y <= 2007 && on(f, 17, M::July)) ||
           (y >= 2026 && with_monday_substitute(f, 17, M::July, 2026)) ||
           with_monday_substitute(f, 15, M::August, 2021) || with_monday_substitute(f, 3, M::October, 2021) ||
           (y >= 2013 && with_monday_substitute(f, 9, M::October, 2021)) ||
           with_monday_substitute(f, 25, M::December, 2023) || SETTLEMENT_HOLIDAYS.contains(y, f.day_of_year) ||
           TEMPORARY_HOLIDAY_DAYS.contains(y, f.day_of_year);
}

}  // namespace southkorea_detail

namespace southkorea {

std::span<const HolidayDate> temporary_holidays() { return southkorea_detail::TEMPORARY_HOLIDAYS; }

bool settlement_is_business_day(Date d) {
    const DayFields f = day_fields(d);
    require_tabulated_year(f.year, SouthKorea::LAST_TABULATED_YEAR,
                           "South Korea public/lunar holidays are tabulated only through {}; year {} is beyond the "
                           "supported horizon");
    return !market_rules::is_saturday_or_sunday(f.weekday) && !southkorea_detail::settlement_holiday(f);
}

// Besides the settlement holidays, the exchange closes on the last weekday of
// the year.
bool KrxImpl::is_business_day(Date d) const {
    if (!settlement_is_business_day(d)) return false;
    const DayFields f = day_fields(d);
    using M = Month;
    const bool year_end = f.month == M::December &&
                          (f.day == 31 || ((f.day == 29 || f.day == 30) && f.weekday == Weekday::Friday));
    return !year_end;
}

}  // namespace southkorea

Calendar SouthKorea::make(southkorea::Market market) {
    if (market == southkorea::Market::Settlement)
        return Calendar::from_impl(std::make_shared<const southkorea::SettlementImpl>());
    return Calendar::from_impl(std::make_shared<const southkorea::KrxImpl>());
}

}  // namespace orvane
