#include "core/time/calendars/taiwan.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace taiwan_detail {

using namespace market_rules;

using M = Month;

// The lunar, substitute and one-off closings of each year. Teachers' Day,
// Retrocession Day and Constitution Day are holidays again from 2025. The
// Friday before Labour Day on a Saturday and the Monday after Labour Day on a
// Sunday close the exchange. The bridge days and the days before Lunar New
// Year without trading are in none of these rows (below).
constexpr std::array TSEC_ROWS = std::to_array<HolidayRow>({
    {2002, "11-14 Feb; 5 Apr"},
    {2003, "31 Jan; 3-5 Feb; 4 Jun; 11 Sep"},
    {2004, "21-23,26 Jan; 30 Apr; 22 Jun; 28 Sep"},
    {2005, "8-11 Feb; 5 Apr; 2 May"},
    {2006, "30-31 Jan; 1-2 Feb; 5 Apr; 31 May; 6 Oct"},
    {2007, "19-22 Feb; 5 Apr; 19 Jun; 25 Sep"},
    {2008, "6-8,11 Feb; 4 Apr"},
    {2009, "26-29 Jan; 28 May"},
    {2010, "15-18 Feb; 5 Apr; 30 Apr; 16 Jun; 22 Sep"},
    {2011, "2-4,7 Feb; 4-5 Apr; 2 May; 6 Jun; 12 Sep"},
    {2012, "23-26 Jan; 4 Apr"},
    {2013, "11-14 Feb; 4-5 Apr; 12 Jun; 19 Sep"},
    {2014, "30-31 Jan; 3-4 Feb; 4 Apr; 2 Jun; 8 Sep"},
    {2015, "18-20,23,27 Feb; 3,6 Apr; 19 Jun; 28 Sep; 9 Oct"},
    {2016, "8-11,29 Feb; 4-5 Apr; 2 May; 9 Jun; 15 Sep"},
    {2017, "2,27,30-31 Jan; 1 Feb; 3-4 Apr; 30 May; 4 Oct"},
    {2018, "15-16,19-20 Feb; 4-5 Apr; 18 Jun; 24 Sep"},
    {2019, "4-7 Feb; 4-5 Apr; 7 Jun; 13 Sep"},
    {2020, "24,27-29 Jan; 2-3 Apr; 25 Jun; 1,9 Oct"},
    {2021, "11-12,15-16 Feb; 1 Mar; 2,5,30 Apr; 14 Jun; 21 Sep; 11 Oct; 31 Dec"},
    {2022, "31 Jan; 1-3 Feb; 4-5 Apr; 2 May; 3 Jun; 9 Sep"},
    {2023, "2,23-26 Jan; 4-5 Apr; 22 Jun; 29 Sep"},
    {2024, "9,12-14 Feb; 4-5 Apr; 10 Jun; 17 Sep"},
    {2025, "28-31 Jan; 3-4 Apr; 30 May; 29 Sep; 6,24 Oct; 25 Dec"},
    {2026, "16-20,27 Feb; 3,6 Apr; 19 Jun; 25,28 Sep; 9,26 Oct; 25 Dec"},
    // 31 December for New Year's Day 2028, a Saturday, as on 31 December 2021.
    {2027, "4-5,8-10 Feb; 1 Mar; 5-6,30 Apr; 9 Jun; 15,28 Sep; 11,25 Oct; 24,31 Dec"},
});
constexpr DatedHolidays TSEC_HOLIDAYS(holiday_dates<holiday_count(TSEC_ROWS)>(TSEC_ROWS, WeekdaysOnly::Yes));
static_assert(rows_cover_years(TSEC_ROWS, Taiwan::FIRST_TABULATED_YEAR, Taiwan::LAST_TABULATED_YEAR),
              "the guard's first year starts a run of rows through the last");

// The government's bridge days: a weekday between a holiday and a weekend
// given off and worked back on a Saturday (which stays a weekend day here).
// Each closes the exchange, in every year. A closing row that holds one of
// these days, or a day here that does not join a closing to a weekend, does
// not compile.
constexpr std::array BRIDGE_ROWS = std::to_array<HolidayRow>({
    {2002, "15 Feb"},
    {2005, "7 Feb"},
    {2006, "3 Feb; 9 Oct"},
    {2007, "23 Feb; 6 Apr; 18 Jun; 24 Sep"},
    {2009, "2,30 Jan; 29 May"},
    {2010, "19 Feb"},
    {2012, "27 Jan; 27 Feb; 31 Dec"},
    {2013, "15 Feb; 20 Sep"},
    {2015, "2 Jan"},
    {2016, "12 Feb; 10 Jun; 16 Sep"},
    {2017, "27 Feb; 29 May; 9 Oct"},
    {2018, "6 Apr; 31 Dec"},
    {2019, "8 Feb; 1 Mar; 11 Oct"},
    {2020, "23 Jan; 26 Jun; 2 Oct"},
    {2021, "10 Feb; 20 Sep"},
    {2022, "4 Feb"},
    {2023, "20,27 Jan; 27 Feb; 3 Apr; 23 Jun; 9 Oct"},
    {2024, "8 Feb"},
    {2025, "27 Jan"},
});
constexpr std::array BRIDGE_DAYS = holiday_dates<holiday_count(BRIDGE_ROWS)>(BRIDGE_ROWS, WeekdaysOnly::Yes);
constexpr DatedHolidays TSEC_BRIDGE_DAYS(BRIDGE_DAYS);
static_assert(none_listed(BRIDGE_DAYS, TSEC_HOLIDAYS), "a bridge day is in no closing row");

// New Year's Day, Peace Memorial Day (28 February), Labour Day and National
// Day, by their day of the year (1 January = 1).
constexpr bool fixed_holiday(std::int32_t year, std::int32_t day_of_year) {
    const std::int32_t leap = dated_holidays_detail::is_leap(year) ? 1 : 0;
    return day_of_year == 1 || day_of_year == 59 || day_of_year == 121 + leap || day_of_year == 283 + leap;
}

constexpr bool tsec_closing(std::int32_t year, std::int32_t day_of_year) {
    return fixed_holiday(year, day_of_year) || TSEC_HOLIDAYS.contains(year, day_of_year) ||
           TSEC_BRIDGE_DAYS.contains(year, day_of_year);
}

// Whether the run of days without trading around the bridge day d holds a
// Saturday or Sunday and a closing that is no bridge day.
constexpr bool joins_holiday_to_weekend(const HolidayDate& d) {
    bool weekend = false;
    bool holiday = false;
    for (const std::int32_t step : {-1, 1}) {
        std::int32_t year = d.year;
        std::int32_t day = dated_holidays_detail::day_of_year(d);
        std::int32_t serial = holiday_serial(d);
        for (;;) {
            day += step;
            serial += step;
            const std::int32_t length = dated_holidays_detail::is_leap(year) ? 366 : 365;
            if (day > length) {
                ++year;
                day = 1;
            } else if (day < 1) {
                --year;
                day = dated_holidays_detail::is_leap(year) ? 366 : 365;
            }
            const bool saturday_or_sunday = serial % 7 == 0 || serial % 7 == 1;
            if (saturday_or_sunday) {
                weekend = true;
            } else if (fixed_holiday(year, day) || TSEC_HOLIDAYS.contains(year, day)) {
                holiday = true;
            } else if (!TSEC_BRIDGE_DAYS.contains(year, day)) {
                break;
            }
        }
    }
    return weekend && holiday;
}
static_assert(rows_within_years(BRIDGE_ROWS, Taiwan::FIRST_TABULATED_YEAR, Taiwan::LAST_TABULATED_YEAR),
              "a bridge day lies in the years of the table");
static_assert(
    [] {
        for (const HolidayDate& d : BRIDGE_DAYS)
            if (!joins_holiday_to_weekend(d)) return false;
        return true;
    }(),
    "a bridge day joins a closing to a weekend");

// The two days before the Lunar New Year closing on which the exchange does
// not trade but clears and settles: business days, in every year. A year of
// the table from 2008 without its row here, or a closing row that holds one of
// these days, does not compile.
constexpr std::array SETTLEMENT_ONLY_ROWS = std::to_array<HolidayRow>({
    {2008, "4-5 Feb"},    {2009, "22-23 Jan"},  {2010, "11-12 Feb"},      {2011, "31 Jan; 1 Feb"},
    {2012, "19-20 Jan"},  {2013, "7-8 Feb"},    {2014, "28-29 Jan"},      {2015, "16-17 Feb"},
    {2016, "4-5 Feb"},    {2017, "25-26 Jan"},  {2018, "13-14 Feb"},      {2019, "31 Jan; 1 Feb"},
    {2020, "21-22 Jan"},  {2021, "8-9 Feb"},    {2022, "27-28 Jan"},      {2023, "18-19 Jan"},
    {2024, "6-7 Feb"},    {2025, "23-24 Jan"},  {2026, "12-13 Feb"},      {2027, "2-3 Feb"},
});
constexpr std::array SETTLEMENT_ONLY_DAYS =
    holiday_dates<holiday_count(SETTLEMENT_ONLY_ROWS)>(SETTLEMENT_ONLY_ROWS, WeekdaysOnly::Yes);
static_assert(rows_cover_years(SETTLEMENT_ONLY_ROWS, taiwan::FIRST_SETTLEMENT_ONLY_YEAR, Taiwan::LAST_TABULATED_YEAR),
              "every year of the table from the first settlement-only days on has its row of them");
static_assert(none_listed(SETTLEMENT_ONLY_DAYS, TSEC_HOLIDAYS) && none_listed(SETTLEMENT_ONLY_DAYS, TSEC_BRIDGE_DAYS),
              "a settlement-only day is a business day, in no closing row");

bool tsec_holiday(const DayFields& f) { return tsec_closing(f.year, f.day_of_year); }

}  // namespace taiwan_detail

namespace taiwan {

std::span<const HolidayDate> settlement_only_days() { return taiwan_detail::SETTLEMENT_ONLY_DAYS; }

std::span<const HolidayDate> bridge_days() { return taiwan_detail::BRIDGE_DAYS; }

bool TsecImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    require_tabulated_year(
        f.year, Taiwan::LAST_TABULATED_YEAR,
        "Taiwan public/lunar holidays are tabulated only through {}; year {} is beyond the supported horizon");
    return !is_weekend(f.weekday) && !taiwan_detail::tsec_holiday(f);
}

}  // namespace taiwan

Calendar Taiwan::make() { return Calendar::from_impl(std::make_shared<const taiwan::TsecImpl>()); }

}  // namespace orvane
