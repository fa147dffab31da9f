#include "core/time/calendars/turkey.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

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
// Zealand's first dawn, on the Chatham Islands), as computed by
// tools/hijri_months.py. Kurban Bayramı 2032 turns on that dawn: the moon
// meets the clause for the Americas on Nunivak Island alone, by 0.04 degree,
// and with the mainland's dawn, 8 minutes after the conjunction, the feast
// would begin on 21 March.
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

using F = IslamicFeast;

// The first day of each feast the rows close for, on the Presidency's dates.
// They are those of its criterion as tools/hijri_months.py computes them, in
// every month but one: Kurban Bayramı 2012 began on 25 October, a day before
// the criterion's date and Saudi Arabia's. The altitude and elongation were
// met at a sunset at 01:20 UTC on the 16th, past the criterion's limit of 0h
// UTC but still the evening of the 15th in the eastern Pacific; the rows
// close its eve, the 24th.
constexpr std::array ISLAMIC_FEASTS = std::to_array<IslamicFeastDate>({
    {F::EidAlFitr, {8, 1, 2000}},   {F::EidAlAdha, {16, 3, 2000}},  {F::EidAlFitr, {27, 12, 2000}},
    {F::EidAlAdha, {5, 3, 2001}},   {F::EidAlFitr, {16, 12, 2001}}, {F::EidAlAdha, {22, 2, 2002}},
    {F::EidAlFitr, {5, 12, 2002}},  {F::EidAlAdha, {11, 2, 2003}},  {F::EidAlFitr, {25, 11, 2003}},
    {F::EidAlAdha, {1, 2, 2004}},   {F::EidAlFitr, {14, 11, 2004}}, {F::EidAlAdha, {20, 1, 2005}},
    {F::EidAlFitr, {3, 11, 2005}},  {F::EidAlAdha, {10, 1, 2006}},  {F::EidAlFitr, {23, 10, 2006}},
    {F::EidAlAdha, {31, 12, 2006}}, {F::EidAlFitr, {12, 10, 2007}}, {F::EidAlAdha, {20, 12, 2007}},
    {F::EidAlFitr, {30, 9, 2008}},  {F::EidAlAdha, {8, 12, 2008}},  {F::EidAlFitr, {20, 9, 2009}},
    {F::EidAlAdha, {27, 11, 2009}}, {F::EidAlFitr, {9, 9, 2010}},   {F::EidAlAdha, {16, 11, 2010}},
    {F::EidAlFitr, {30, 8, 2011}},  {F::EidAlAdha, {6, 11, 2011}},  {F::EidAlFitr, {19, 8, 2012}},
    {F::EidAlAdha, {25, 10, 2012}},  // the criterion of 2016 gives the 26th
    {F::EidAlFitr, {8, 8, 2013}},   {F::EidAlAdha, {15, 10, 2013}}, {F::EidAlFitr, {28, 7, 2014}},
    {F::EidAlAdha, {4, 10, 2014}},  {F::EidAlFitr, {17, 7, 2015}},  {F::EidAlAdha, {24, 9, 2015}},
    {F::EidAlFitr, {5, 7, 2016}},   {F::EidAlAdha, {12, 9, 2016}},  {F::EidAlFitr, {25, 6, 2017}},
    {F::EidAlAdha, {1, 9, 2017}},   {F::EidAlFitr, {15, 6, 2018}},  {F::EidAlAdha, {21, 8, 2018}},
    {F::EidAlFitr, {4, 6, 2019}},   {F::EidAlAdha, {11, 8, 2019}},  {F::EidAlFitr, {24, 5, 2020}},
    {F::EidAlAdha, {31, 7, 2020}},  {F::EidAlFitr, {13, 5, 2021}},  {F::EidAlAdha, {20, 7, 2021}},
    {F::EidAlFitr, {2, 5, 2022}},   {F::EidAlAdha, {9, 7, 2022}},   {F::EidAlFitr, {21, 4, 2023}},
    {F::EidAlAdha, {28, 6, 2023}},  {F::EidAlFitr, {10, 4, 2024}},  {F::EidAlAdha, {16, 6, 2024}},
    {F::EidAlFitr, {30, 3, 2025}},  {F::EidAlAdha, {6, 6, 2025}},   {F::EidAlFitr, {20, 3, 2026}},
    {F::EidAlAdha, {27, 5, 2026}},  {F::EidAlFitr, {9, 3, 2027}},   {F::EidAlAdha, {16, 5, 2027}},
    {F::EidAlFitr, {26, 2, 2028}},  {F::EidAlAdha, {5, 5, 2028}},   {F::EidAlFitr, {14, 2, 2029}},
    {F::EidAlAdha, {24, 4, 2029}},  {F::EidAlFitr, {4, 2, 2030}},   {F::EidAlAdha, {13, 4, 2030}},
    {F::EidAlFitr, {24, 1, 2031}},  {F::EidAlAdha, {2, 4, 2031}},   {F::EidAlFitr, {14, 1, 2032}},
    {F::EidAlAdha, {22, 3, 2032}},  {F::EidAlFitr, {2, 1, 2033}},   {F::EidAlAdha, {11, 3, 2033}},
    {F::EidAlFitr, {23, 12, 2033}}, {F::EidAlAdha, {1, 3, 2034}},   {F::EidAlFitr, {12, 12, 2034}},
});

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

std::span<const IslamicFeastDate> islamic_feast_dates() { return turkey_detail::ISLAMIC_FEASTS; }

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
