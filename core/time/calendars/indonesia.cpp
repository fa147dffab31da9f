#include "core/time/calendars/indonesia.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace indonesia_detail {

using namespace market_rules;

using M = Month;

// The Islamic, Buddhist, Hindu, lunar and one-off closings of each year, with
// the collective leave days and election days the exchange closed for; Labour
// Day (from 2014) and Pancasila Day (from 2017) are among them.
constexpr std::array BEJ_ROWS = std::to_array<HolidayRow>({
    {2005, "21 Jan; 9-10 Feb; 11 Mar; 22 Apr; 24 May; 2 Sep; 2-4,7-8 Nov; 26 Dec"},
    {2006, "10,31 Jan; 30 Mar; 10 Apr; 21 Aug; 23-27 Oct"},
    {2007, "19 Mar; 18 May; 1 Jun; 12,15-16,24 Oct; 20 Dec"},
    {2008, "10-11 Jan; 7-8 Feb; 7,20 Mar; 20 May; 30 Jul; 18 Aug; 30 Sep; 1-3 Oct; 8,29,31 Dec"},
    {2009, "2,26 Jan; 9,26 Mar; 9 Apr; 8,20 Jul; 18,21-23 Sep; 27 Nov; 18,24,31 Dec"},
    {2010, "26 Feb; 16 Mar; 28 May; 8-10,13-14 Sep; 17 Nov; 7,24,31 Dec"},
    {2011, "3,15 Feb; 17 May; 29 Jun; 29-31 Aug; 1-2 Sep; 26 Dec"},
    {2012, "23 Jan; 23 Mar; 20-22 Aug; 26 Oct; 15-16 Nov; 24,31 Dec"},
    {2013, "24 Jan; 12 Mar; 6 Jun; 5-9 Aug; 14-15 Oct; 5 Nov; 26,31 Dec"},
    {2014, "14,31 Jan; 31 Mar; 9 Apr; 1,15,27 May; 9,28-31 Jul; 1 Aug; 26,31 Dec"},
    {2015, "19 Feb; 1 May; 2 Jun; 16-17,20-21 Jul; 24 Sep; 14 Oct; 9,24,31 Dec"},
    {2016, "8 Feb; 9 Mar; 6 May; 4-8 Jul; 12 Sep; 12,26 Dec"},
    {2017, "2 Jan; 15 Feb; 28 Mar; 24 Apr; 1,11 May; 1,23,26-30 Jun; 1,21 Sep; 1,26 Dec"},
    {2018, "16 Feb; 1,29 May; 1,11-15,18-20,27 Jun; 22 Aug; 11 Sep; 20 Nov; 24,31 Dec"},
    {2019, "5 Feb; 7 Mar; 3,17 Apr; 1 May; 3-7 Jun; 24,31 Dec"},
    {2020, "25 Mar; 1,7,22,25-26 May; 1 Jun; 31 Jul; 20-21 Aug; 28-30 Oct; 9,24,31 Dec"},
    {2021, "12 Feb; 11 Mar; 12,14,26 May; 1 Jun; 20 Jul; 11 Aug; 20 Oct; 31 Dec"},
    {2022, "1,28 Feb; 3 Mar; 29 Apr; 2-6,16 May; 1 Jun; 26 Dec"},
    {2023, "23 Jan; 22-23 Mar; 19-21,24-25 Apr; 1 May; 1-2,28-30 Jun; 19 Jul; 28 Sep; 26 Dec"},
    {2024, "8-9,14 Feb; 11-12 Mar; 8-12,15 Apr; 1,10,23-24 May; 17-18 Jun; 16 Sep; 27 Nov; 26,31 Dec"},
    {2025, "27-29 Jan; 28,31 Mar; 1-4,7 Apr; 1,12-13,30 May; 6,9,27 Jun; 18 Aug; 5 Sep; 26,31 Dec"},
    {2026, "16 Jan; 16-17 Feb; 18-20,23-24 Mar; 1,15,27-28 May; 1,16 Jun; 25 Aug; 24,31 Dec"},
    {2027, "5 Jan; 8,10-11 Mar; 17,20 May; 1 Jun; 31 Dec"},
});
constexpr DatedHolidays BEJ_HOLIDAYS(holiday_dates<holiday_count(BEJ_ROWS)>(BEJ_ROWS, WeekdaysOnly::Yes));
static_assert(rows_cover_years(BEJ_ROWS, Indonesia::FIRST_TABULATED_YEAR, Indonesia::LAST_TABULATED_YEAR),
              "the guard's first year starts a run of rows through the last");

bool bej_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em + 38 ||
           on(f, 17, M::August) || on(f, 25, M::December) || BEJ_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace indonesia_detail

namespace indonesia {

bool BejImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    require_tabulated_year(
        f.year, Indonesia::LAST_TABULATED_YEAR,
        "Indonesia public holidays are tabulated only through {}; year {} is beyond the supported horizon");
    return !is_weekend(f.weekday) && !indonesia_detail::bej_holiday(f);
}

}  // namespace indonesia

Calendar Indonesia::make() { return Calendar::from_impl(std::make_shared<const indonesia::BejImpl>()); }

}  // namespace orvane
