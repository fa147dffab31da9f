#include "core/time/calendars/turkey.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace turkey_detail {

using namespace market_rules;

using M = Month;

// The weekdays of the Ramadan feast (Ramazan Bayramı, three days) and the
// Sacrifice feast (Kurban Bayramı, four days), on the dates of the Presidency
// of Religious Affairs. The half-day eve before each feast trades in the
// morning and stays a business day, except where a row lists it (a decreed
// full day off). From 2027 the rows are projected by the Presidency's
// criterion (moon 5 degrees high and 8 degrees from the sun at a sunset
// before 0h UTC, or in the Americas when the conjunction precedes New
// Zealand's dawn), as computed by tools/hijri_months.py.
constexpr std::array ISLAMIC_ROWS = std::to_array<HolidayRow>({
    {2000, "10 Jan; 16-17 Mar; 27-29 Dec"},
    {2001, "5-8 Mar; 17-18 Dec"},
    {2002, "22,25 Feb; 5-6 Dec"},
    {2003, "11-14 Feb; 25-27 Nov"},
    {2004, "2-4 Feb; 15-16 Nov"},
    {2005, "19-21 Jan; 2-4 Nov"},
    {2006, "10-13 Jan; 23-25 Oct"},
    {2007, "2-3 Jan; 12 Oct; 20-21 Dec"},
    {2008, "30 Sep; 1-2 Oct; 8-11 Dec"},
    {2009, "21-22 Sep; 27,30 Nov"},
    {2010, "9-10 Sep; 16-19 Nov"},
    {2011, "31 Aug; 1 Sep; 7-9 Nov"},
    {2012, "20-21 Aug; 24-26 Oct"},
    {2013, "7-9 Aug; 14-18,28 Oct"},
    {2014, "28-30 Jul; 6-7 Oct"},
    {2015, "17 Jul; 24-25 Sep"},
    {2016, "5-7 Jul; 12-15 Sep"},
    {2017, "26-27 Jun; 1,4 Sep"},
    {2018, "15 Jun; 21-24 Aug"},
    {2019, "4-6 Jun; 12-14 Aug"},
    {2020, "25-26 May; 31 Jul; 3 Aug"},
    {2021, "13-14 May; 20-23 Jul"},
    {2022, "2-4 May; 11-12 Jul"},
    {2023, "21 Apr; 28-30 Jun"},
    {2024, "10-12 Apr; 17-19 Jun"},
    {2025, "31 Mar; 1 Apr; 6,9 Jun"},
    {2026, "20 Mar; 26-29 May"},
    {2027, "9-11 Mar; 17-18 May"},
    {2028, "28 Feb; 5,8 May"},
    {2029, "14-16 Feb; 24-27 Apr"},
    {2030, "4-6 Feb; 15-16 Apr"},
    {2031, "24 Jan; 2-4 Apr"},
    {2032, "14-16 Jan; 22-25 Mar"},
    {2033, "3-4 Jan; 11,14 Mar; 23 Dec"},
    {2034, "1-3 Mar; 12-14 Dec"},
});
constexpr DatedHolidays ISLAMIC_HOLIDAYS(holiday_dates<holiday_count(ISLAMIC_ROWS)>(ISLAMIC_ROWS, WeekdaysOnly::Yes));

// Labour Day (1 May) from 2009, Democracy and National Unity Day (15 July)
// from 2017.
bool is_holiday(const DayFields& f) {
    return on(f, 1, M::January) || on(f, 23, M::April) || (on(f, 1, M::May) && f.year >= 2009) ||
           on(f, 19, M::May) ||
           on(f, 30, M::August) || on(f, 29, M::October) || (on(f, 15, M::July) && f.year >= 2017) ||
           ISLAMIC_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace turkey_detail

namespace turkey {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    require_tabulated_year(f.year, Turkey::LAST_TABULATED_YEAR,
                           "Turkey Islamic holidays are tabulated only through {}; year {} is beyond the supported "
                           "horizon");
    return !is_weekend(f.weekday) && !turkey_detail::is_holiday(f);
}

}  // namespace turkey

Calendar Turkey::make() { return Calendar::from_impl(std::make_shared<const turkey::Impl>()); }

}  // namespace orvane
