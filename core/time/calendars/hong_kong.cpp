/*
 * Decides whether a date is a Hong Kong exchange business day. The text rows become a dated table
 * at compile time, so a bad row stops the build. At run time a query breaks the date into its
 * fields, checks the year against the table's horizon, rules out weekends, then tries the fixed
 * and Easter rules before the table.
 */
#include "core/time/calendars/hong_kong.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace hongkong_detail {

using namespace market_rules;

using M = Month;

// The lunar, substitute and one-off closings of each year; the substitutes
// of a Christmas on a weekend are among them.
constexpr std::array HKEX_ROWS = std::to_array<HolidayRow>({
    {2004, "22-23 Jan; 5 Apr; 26 May; 22 Jun; 29 Sep; 22 Oct; 27 Dec"},
    {2005, "9-11 Feb; 5 Apr; 16 May; 19 Sep; 11 Oct; 27 Dec"},
    {2006, "30-31 Jan; 5 Apr; 5,31 May; 30 Oct"},
    {2007, "19-20 Feb; 5 Apr; 24 May; 19 Jun; 26 Sep; 19 Oct"},
    {2008, "7-8 Feb; 4 Apr; 12 May; 9 Jun; 15 Sep; 7 Oct"},
    {2009, "26-28 Jan; 28 May; 26 Oct"},
    {2010, "15-16 Feb; 6 Apr; 21 May; 16 Jun; 23 Sep; 27 Dec"},
    {2011, "3-4 Feb; 5 Apr; 10 May; 6 Jun; 13 Sep; 5 Oct; 27 Dec"},
    {2012, "23-25 Jan; 4 Apr; 2 Oct; 23 Oct"},
    {2013, "11-13 Feb; 4 Apr; 17 May; 12 Jun; 20 Sep; 14 Oct"},
    {2014, "31 Jan; 3 Feb; 6 May; 2 Jun; 9 Sep; 2 Oct"},
    {2015, "19-20 Feb; 7 Apr; 25 May; 3,28 Sep; 21 Oct"},
    {2016, "8-10 Feb; 4 Apr; 9 Jun; 16 Sep; 10 Oct; 27 Dec"},
    {2017, "30-31 Jan; 4 Apr; 3,30 May; 5 Oct"},
    {2018, "16,19 Feb; 5 Apr; 22 May; 18 Jun; 25 Sep; 17 Oct"},
    {2019, "5-7 Feb; 5 Apr; 13 May; 7 Jun; 7 Oct"},
    {2020, "27-28 Jan; 30 Apr; 25 Jun; 2,26 Oct"},
    {2021, "12,15 Feb; 6 Apr; 19 May; 14 Jun; 22 Sep; 14 Oct; 27 Dec"},
    {2022, "1-3 Feb; 5 Apr; 9 May; 3 Jun; 12 Sep; 4 Oct; 27 Dec"},
    {2023, "23-25 Jan; 5 Apr; 26 May; 22 Jun; 23 Oct"},
    {2024, "12-13 Feb; 4 Apr; 15 May; 10 Jun; 18 Sep; 11 Oct"},
    {2025, "29-31 Jan; 4 Apr; 5 May; 7,29 Oct"},
    {2026, "17-19 Feb; 7 Apr; 25 May; 19 Jun; 19 Oct"},
    {2027, "8-9 Feb; 5 Apr; 13 May; 9 Jun; 16 Sep; 8 Oct; 27 Dec"},
});
constexpr DatedHolidays HKEX_HOLIDAYS(holiday_dates<holiday_count(HKEX_ROWS)>(HKEX_ROWS, WeekdaysOnly::Yes));
// Raising LAST_TABULATED_YEAR without adding that year's row fails here. The reverse compiles: a
// row past the constant goes unnoticed, and the year guard keeps queries from reaching it.
static_assert(rows_cover_years(HKEX_ROWS, HongKong::FIRST_TABULATED_YEAR, HongKong::LAST_TABULATED_YEAR),
              "the guard's first year starts a run of rows through the last");

bool hkex_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // A Sunday holiday moves to Monday by rule, so 2 October 2006 closes without a row; a Saturday
    // one is not made up. Christmas has no such shift here: in 2011 the 25th was a Sunday, the
    // 26th closes by rule and the 27th only through its row.
    return observed_mon(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em ||
           observed_mon(f, 1, M::May) || observed_mon(f, 1, M::July) || observed_mon(f, 1, M::October) ||
           on(f, 25, M::December) || on(f, 26, M::December) || HKEX_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace hongkong_detail

namespace hongkong {

bool HkexImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    // Comes before the holiday test because a year past the last row would match the fixed rules
    // alone, and its lunar closings would pass for business days.
    require_tabulated_year(
        f.year, HongKong::LAST_TABULATED_YEAR,
        "Hong Kong public/lunar holidays are tabulated only through {}; year {} is beyond the supported horizon");
    return !is_weekend(f.weekday) && !hongkong_detail::hkex_holiday(f);
}

}  // namespace hongkong

Calendar HongKong::make() { return Calendar::from_impl(std::make_shared<const hongkong::HkexImpl>()); }

}  // namespace orvane
