#include "core/time/calendars/china.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace china_detail {

using namespace market_rules;

using M = Month;

// The weekday holidays of each year besides the fixed-date rules.
constexpr std::array SSE_ROWS = std::to_array<HolidayRow>({
    {2004, "19-23,26-28 Jan"},
    {2005, "3 Jan; 7-11,14-15 Feb"},
    {2006, "2-3,26-27,30-31 Jan; 1-3 Feb"},
    {2007, "2-3 Jan; 19-23 Feb; 31 Dec"},
    {2008, "6-8,11-12 Feb; 1-2 May; 29-30 Sep; 1-3 Oct"},
    {2009, "2,26-30 Jan; 6 Apr; 1,28-29 May; 1-2,5-8 Oct"},
    {2010, "15-19 Feb; 5 Apr; 3 May; 14-16 Jun; 22-24 Sep; 1,4-7 Oct"},
    {2011, "3 Jan; 2-4,7-8 Feb; 4-5 Apr; 2 May; 6 Jun; 12 Sep; 3-7 Oct"},
    {2012, "2-3,23-27 Jan; 2-4,30 Apr; 1 May; 22 Jun; 1-5 Oct"},
    {2013, "2-3 Jan; 11-15 Feb; 4-5,29-30 Apr; 1 May; 10-12 Jun; 19-20 Sep; 1-4,7 Oct"},
    {2014, "31 Jan; 3-6 Feb; 7 Apr; 1-2 May; 2 Jun; 8 Sep; 1-3,6-7 Oct"},
    {2015, "2 Jan; 18-20,23-24 Feb; 6 Apr; 1 May; 22 Jun; 3-4 Sep; 1-2,5-7 Oct"},
    {2016, "8-12 Feb; 4 Apr; 2 May; 9-10 Jun; 15-16 Sep; 3-7 Oct"},
    {2017, "2,27,30-31 Jan; 1-2 Feb; 3-4 Apr; 1,29-30 May; 2-6 Oct"},
    {2018, "15-16,19-21 Feb; 5-6,30 Apr; 1 May; 18 Jun; 24 Sep; 1-5 Oct; 31 Dec"},
    {2019, "4-8 Feb; 5 Apr; 1-3 May; 7 Jun; 13 Sep; 1-4,7 Oct"},
    {2020, "24,27-31 Jan; 6 Apr; 1,4-5 May; 25-26 Jun; 1-2,5-8 Oct"},
    {2021, "11-12,15-17 Feb; 5 Apr; 3-5 May; 14 Jun; 20-21 Sep; 1,4-7 Oct"},
    {2022, "3,31 Jan; 1-4 Feb; 4-5 Apr; 2-4 May; 3 Jun; 12 Sep; 3-7 Oct"},
    {2023, "2,23-27 Jan; 5 Apr; 1-3 May; 22-23 Jun; 29 Sep; 2-6 Oct"},
    {2024, "9,12-16 Feb; 4-5 Apr; 1-3 May; 10 Jun; 16-17 Sep; 1-4,7 Oct"},
    {2025, "28-31 Jan; 3-4 Feb; 4 Apr; 1-2,5 May; 2 Jun; 1-3,6-8 Oct"},
    {2026, "2 Jan; 16-20,23 Feb; 6 Apr; 1,4-5 May; 19 Jun; 25 Sep; 1-2,5-7 Oct"},
    // Projected from the statutory days; the working weekends of 2027 are not listed.
    {2027, "5,8-12 Feb; 5 Apr; 3-5 May; 9 Jun; 15 Sep; 1,4-7 Oct"},
});
constexpr DatedHolidays SSE_HOLIDAYS(holiday_dates<holiday_count(SSE_ROWS)>(SSE_ROWS, WeekdaysOnly::Yes));
static_assert(rows_cover_years(SSE_ROWS, China::FIRST_TABULATED_YEAR, China::LAST_TABULATED_YEAR),
              "the guard's first year starts a run of rows through the last");

// The days the interbank market works although the exchange is closed: all
// weekends but Friday 9 February 2024. Each weekend day is the one the State
// Council's notice of the year has worked in return for a bridge day, a
// weekday given off between a holiday and a weekend, which closes both
// markets. The exchange's longer Spring Festival closings of 2004 to 2006 and
// the epidemic's extension of 2020 (31 January, and the working Saturday
// 1 February given off) are closings that no weekend day pays back.
constexpr std::array IB_ROWS = std::to_array<HolidayRow>({
    {2004, "17 Jan, 18 Jan, 8 May, 9 May, 9 Oct, 10 Oct"},
    {2005, "5 Feb, 6 Feb, 30 Apr, 8 May, 8 Oct, 9 Oct, 31 Dec"},
    {2006, "28 Jan, 5 Feb, 29 Apr, 30 Apr, 30 Sep, 8 Oct, 30 Dec, 31 Dec"},
    {2007, "17 Feb, 25 Feb, 28 Apr, 29 Apr, 29 Sep, 30 Sep, 29 Dec"},
    {2008, "2 Feb, 3 Feb, 4 May, 27 Sep, 28 Sep"},
    {2009, "4 Jan, 24 Jan, 1 Feb, 31 May, 27 Sep, 10 Oct"},
    {2010, "20 Feb, 21 Feb, 12 Jun, 13 Jun, 19 Sep, 25 Sep, 26 Sep, 9 Oct"},
    {2011, "30 Jan, 12 Feb, 2 Apr, 8 Oct, 9 Oct, 31 Dec"},
    {2012, "21 Jan, 29 Jan, 31 Mar, 1 Apr, 28 Apr, 29 Sep"},
    {2013, "5 Jan, 6 Jan, 16 Feb, 17 Feb, 7 Apr, 27 Apr, 28 Apr, 8 Jun, 9 Jun, 22 Sep, 29 Sep, 12 Oct"},
    {2014, "26 Jan, 8 Feb, 4 May, 28 Sep, 11 Oct"},
    {2015, "4 Jan, 15 Feb, 28 Feb, 6 Sep, 10 Oct"},
    {2016, "6 Feb, 14 Feb, 12 Jun, 18 Sep, 8 Oct, 9 Oct"},
    {2017, "22 Jan, 4 Feb, 1 Apr, 27 May, 30 Sep"},
    {2018, "11 Feb, 24 Feb, 8 Apr, 28 Apr, 29 Sep, 30 Sep, 29 Dec"},
    {2019, "2 Feb, 3 Feb, 28 Apr, 5 May, 29 Sep, 12 Oct"},
    {2020, "19 Jan, 26 Apr, 9 May, 28 Jun, 27 Sep, 10 Oct"},
    {2021, "7 Feb, 20 Feb, 25 Apr, 8 May, 18 Sep, 26 Sep, 9 Oct"},
    {2022, "29 Jan, 30 Jan, 2 Apr, 24 Apr, 7 May, 8 Oct, 9 Oct"},
    {2023, "28 Jan, 29 Jan, 23 Apr, 6 May, 25 Jun, 7 Oct, 8 Oct"},
    {2024, "4 Feb, 9 Feb, 18 Feb, 7 Apr, 28 Apr, 11 May, 14 Sep, 29 Sep, 12 Oct"},
    {2025, "26 Jan, 8 Feb, 27 Apr, 28 Sep, 11 Oct"},
    {2026, "4 Jan, 14 Feb, 28 Feb, 9 May, 20 Sep, 10 Oct"},
});
static_assert(holiday_count(IB_ROWS) == 152);
constexpr DatedHolidays IB_WORKING_DAYS(holiday_dates<holiday_count(IB_ROWS)>(IB_ROWS, WeekdaysOnly::No));

// Qingming, the Dragon Boat Festival and Mid-Autumn became holidays in 2008,
// on 4 April, 9 June and 15 September that year; the exchange traded on those
// dates before.
bool sse_fixed_holiday(const DayFields& f) {
    const std::int32_t y = f.year;
    return on(f, 1, M::January) || (y == 2008 && (on(f, 4, M::April) || on(f, 9, M::June) || on(f, 15, M::September))) ||
           (y <= 2007 && f.month == M::May && f.day <= 7) || (y <= 2007 && f.month == M::October && f.day <= 7);
}

}  // namespace china_detail

namespace china {

bool sse_is_business_day(Date d) {
    const DayFields f = day_fields(d);
    require_tabulated_year(
        f.year, China::LAST_TABULATED_YEAR,
        "China public/lunar holidays are tabulated only through {}; year {} is beyond the supported horizon");
    if (market_rules::is_saturday_or_sunday(f.weekday)) return false;
    return !china_detail::sse_fixed_holiday(f) && !china_detail::SSE_HOLIDAYS.contains(f.year, f.day_of_year);
}

bool IbImpl::is_business_day(Date d) const {
    if (sse_is_business_day(d)) return true;
    const DayFields f = day_fields(d);
    return china_detail::IB_WORKING_DAYS.contains(f.year, f.day_of_year);
}

}  // namespace china

Calendar China::make(china::Market market) {
    if (market == china::Market::Sse) return Calendar::from_impl(std::make_shared<const china::SseImpl>());
    return Calendar::from_impl(std::make_shared<const china::IbImpl>());
}

}  // namespace orvane
