#include "core/time/calendars/india.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace india_detail {

using namespace market_rules;

using M = Month;

// The religious, settlement and one-off closings of each year; the one-off
// ones include the polling days in Mumbai (general, Maharashtra assembly and
// municipal elections). Diwali's Laxmi Pujan closes on a weekday, the evening
// muhurat session aside, as the exchange lists it (13 November 2012,
// 23 October 2014).
constexpr std::array NSE_ROWS = std::to_array<HolidayRow>({
    {2005, "21 Jan; 7 Sep; 12 Oct; 1,3,15 Nov"},
    {2006, "11 Jan; 9 Feb; 15 Mar; 6,11 Apr; 24-25 Oct"},
    {2007, "1,30 Jan; 16 Feb; 27 Mar; 2 May; 9 Nov; 21 Dec"},
    {2008, "6,20 Mar; 18 Apr; 19 May; 3 Sep; 9,28,30 Oct; 13 Nov; 9 Dec"},
    {2009, "8 Jan; 23 Feb; 10-11 Mar; 3,7,30 Apr; 21,28 Sep; 13,19 Oct; 2 Nov; 28 Dec"},
    {2010, "1 Jan; 12 Feb; 1,24 Mar; 10 Sep; 5,17 Nov; 17 Dec"},
    {2011, "2 Mar; 12 Apr; 31 Aug; 1 Sep; 6,26-27 Oct; 7,10 Nov; 6 Dec"},
    {2012, "20 Feb; 8 Mar; 5 Apr; 20 Aug; 19 Sep; 24 Oct; 13-14,28 Nov"},
    {2013, "27 Mar; 19,24 Apr; 9 Aug; 9 Sep; 16 Oct; 4,14 Nov"},
    {2014, "27 Feb; 17 Mar; 8,24 Apr; 29 Jul; 29 Aug; 3,6,15,23-24 Oct; 4,6 Nov"},
    {2015, "17 Feb; 6 Mar; 2 Apr; 17,25 Sep; 22-23 Oct; 11-12,25 Nov"},
    {2016, "7,24 Mar; 15,19 Apr; 6 Jul; 5,13 Sep; 11-12,31 Oct; 14 Nov"},
    {2017, "21,24 Feb; 13 Mar; 4 Apr; 26 Jun; 25 Aug; 19-20 Oct"},
    {2018, "13 Feb; 2,29 Mar; 22 Aug; 13,20 Sep; 18 Oct; 7-8,23 Nov"},
    {2019, "19 Feb; 4,21 Mar; 1,17,29 Apr; 5 Jun; 12 Aug; 2,10 Sep; 8,21,28 Oct; 12 Nov"},
    {2020, "19,21 Feb; 10,25 Mar; 1-2,6 Apr; 7,25 May; 30 Oct; 16,30 Nov"},
    {2021, "19 Feb; 11,29 Mar; 13,21 Apr; 13,26 May; 21 Jul; 19 Aug; 10 Sep; 15,19 Oct; 4-5,19 Nov"},
    {2022, "1,18 Mar; 3,16 May; 9,31 Aug; 5,24,26 Oct; 8 Nov"},
    {2023, "7,22,30 Mar; 4 Apr; 5 May; 29 Jun; 16 Aug; 19,29 Sep; 24 Oct; 14,27 Nov"},
    {2024, "22 Jan; 19 Feb; 8,25 Mar; 1,9,11,17 Apr; 20,23 May; 17 Jun; 17 Jul; 16 Sep; 1,15,20 Nov"},
    {2025, "19,26 Feb; 14,31 Mar; 10 Apr; 12 May; 27 Aug; 5 Sep; 21-22 Oct; 5 Nov"},
    {2026, "15 Jan; 19 Feb; 3,19,26,31 Mar; 1 Apr; 28 May; 26 Jun; 26 Aug; 14 Sep; 20 Oct; 10,24 Nov"},
    // Projected from the religious calendars ahead of the exchange's list; the
    // Islamic dates by the crescent expected in India, a month beginning on the
    // day after the first evening it can be seen there: Ramzan Id on 10 March
    // and Bakri Id on 17 May, the crescent first seen on the second evening
    // after the conjunction; Muharram on 16 June, the 18-hour crescent of
    // 5 June, at the edge of visibility, taken as unseen.
    {2027, "19 Feb; 10,22 Mar; 1,7,15 Apr; 17,20 May; 16 Jun; 29 Oct"},
});
constexpr DatedHolidays NSE_HOLIDAYS(holiday_dates<holiday_count(NSE_ROWS)>(NSE_ROWS, WeekdaysOnly::Yes));
static_assert(rows_cover_years(NSE_ROWS, India::FIRST_TABULATED_YEAR, India::LAST_TABULATED_YEAR),
              "the guard's first year starts a run of rows through the last");

using F = IslamicFeast;

// The rows' Islamic feasts by name, on the dates of the Maharashtra list the
// NSE follows (in 2008 Ramzan Id fell on Gandhi Jayanti).
constexpr std::array NSE_ISLAMIC_FEASTS = std::to_array<IslamicFeastDate>({
    {F::EidAlAdha, {21, 1, 2005}},  {F::EidAlFitr, {3, 11, 2005}},  {F::EidAlAdha, {11, 1, 2006}},
    {F::Ashura, {9, 2, 2006}},      {F::Mawlid, {11, 4, 2006}},     {F::EidAlFitr, {25, 10, 2006}},
    {F::EidAlAdha, {1, 1, 2007}},   {F::Ashura, {30, 1, 2007}},     {F::EidAlAdha, {21, 12, 2007}},
    {F::Mawlid, {20, 3, 2008}},     {F::EidAlFitr, {2, 10, 2008}},  {F::EidAlAdha, {9, 12, 2008}},
    {F::Ashura, {8, 1, 2009}},      {F::Mawlid, {10, 3, 2009}},     {F::EidAlFitr, {21, 9, 2009}},
    {F::Ashura, {28, 12, 2009}},    {F::EidAlFitr, {10, 9, 2010}},  {F::EidAlAdha, {17, 11, 2010}},
    {F::Ashura, {17, 12, 2010}},    {F::EidAlFitr, {31, 8, 2011}},  {F::EidAlAdha, {7, 11, 2011}},
    {F::Ashura, {6, 12, 2011}},     {F::EidAlFitr, {20, 8, 2012}},  {F::EidAlFitr, {9, 8, 2013}},
    {F::EidAlAdha, {16, 10, 2013}}, {F::Ashura, {14, 11, 2013}},    {F::EidAlFitr, {29, 7, 2014}},
    {F::EidAlAdha, {6, 10, 2014}},  {F::Ashura, {4, 11, 2014}},     {F::EidAlAdha, {25, 9, 2015}},
    {F::Ashura, {23, 10, 2015}},    {F::EidAlFitr, {6, 7, 2016}},   {F::EidAlAdha, {13, 9, 2016}},
    {F::Ashura, {12, 10, 2016}},    {F::EidAlFitr, {26, 6, 2017}},  {F::EidAlAdha, {22, 8, 2018}},
    {F::Ashura, {20, 9, 2018}},     {F::EidAlFitr, {5, 6, 2019}},   {F::EidAlAdha, {12, 8, 2019}},
    {F::Ashura, {10, 9, 2019}},     {F::EidAlFitr, {25, 5, 2020}},  {F::Mawlid, {30, 10, 2020}},
    {F::EidAlFitr, {13, 5, 2021}},  {F::EidAlAdha, {21, 7, 2021}},  {F::Ashura, {19, 8, 2021}},
    {F::Mawlid, {19, 10, 2021}},    {F::EidAlFitr, {3, 5, 2022}},   {F::Ashura, {9, 8, 2022}},
    {F::EidAlAdha, {29, 6, 2023}},
    {F::Mawlid, {28, 9, 2023}, {29, 9, 2023}},  // kept a day later, after the Ganesh immersions of 28 September
    {F::EidAlFitr, {11, 4, 2024}},  {F::EidAlAdha, {17, 6, 2024}},  {F::Ashura, {17, 7, 2024}},
    {F::Mawlid, {16, 9, 2024}},     {F::EidAlFitr, {31, 3, 2025}},  {F::Mawlid, {5, 9, 2025}},
    {F::EidAlAdha, {28, 5, 2026}},  {F::Ashura, {26, 6, 2026}},     {F::Mawlid, {26, 8, 2026}},
    // Projected by the crescent expected in India (the 2027 row above).
    {F::EidAlFitr, {10, 3, 2027}},  {F::EidAlAdha, {17, 5, 2027}},  {F::Ashura, {16, 6, 2027}},
});

bool nse_holiday(const DayFields& f) {
    return on(f, 26, M::January) || f.day_of_year == easter_monday(f.year) - 3 || on(f, 14, M::April) ||
           on(f, 1, M::May) || on(f, 15, M::August) || on(f, 2, M::October) || on(f, 25, M::December) ||
           NSE_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace india_detail

namespace india {

std::span<const IslamicFeastDate> islamic_feast_dates() { return india_detail::NSE_ISLAMIC_FEASTS; }

bool NseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    require_tabulated_year(
        f.year, India::LAST_TABULATED_YEAR,
        "India religious holidays are tabulated only through {}; year {} is beyond the supported horizon");
    return !is_weekend(f.weekday) && !india_detail::nse_holiday(f);
}

}  // namespace india

Calendar India::make() { return Calendar::from_impl(std::make_shared<const india::NseImpl>()); }

}  // namespace orvane
