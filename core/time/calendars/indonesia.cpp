#include "core/time/calendars/indonesia.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace indonesia_detail {

using namespace market_rules;

using M = Month;

// The Islamic, Buddhist, Hindu, lunar and one-off closings of each year, with
// the collective leave days of the exchange's own list of the year and the
// election days it closed for; Labour Day (from 2014) and Pancasila Day (from
// 2017) are among them.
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
    // Projected ahead of the joint ministerial decree, with no collective leave
    // days; the Islamic dates by the MABIMS criterion the Ministry of Religious
    // Affairs computes its calendar with (the moon at least 3 degrees high and
    // 6.4 degrees from the sun at sunset in Indonesia): Isra Mi'raj on 5 January
    // (Rajab from 10 December 2026: on the 9th the criterion is met on Enggano
    // Island by 0.06 degree and on the south-western tips of Sumatra and Java
    // by 0.01 or less; at Jakarta the moon is 2.99 degrees high and 6.37 from
    // the sun, short of both), Idul Fitri on 10 March, Idul Adha on 17 May.
    {2027, "5 Jan; 8,10-11 Mar; 17,20 May; 1 Jun; 31 Dec"},
});
constexpr DatedHolidays BEJ_HOLIDAYS(holiday_dates<holiday_count(BEJ_ROWS)>(BEJ_ROWS, WeekdaysOnly::Yes));
static_assert(rows_cover_years(BEJ_ROWS, Indonesia::FIRST_TABULATED_YEAR, Indonesia::LAST_TABULATED_YEAR),
              "the guard's first year starts a run of rows through the last");

using F = IslamicFeast;

// The rows' Islamic feasts by name, on the dates of the joint ministerial
// decree of each year; Idul Fitri by its first day (the second day and the
// collective leave around it are rows of their own). In 2021 the decree moved
// the Islamic New Year and Maulid to the next day.
constexpr std::array BEJ_ISLAMIC_FEASTS = std::to_array<IslamicFeastDate>({
    {F::EidAlAdha, {21, 1, 2005}},       {F::IslamicNewYear, {10, 2, 2005}}, {F::Mawlid, {22, 4, 2005}},
    {F::IsraMiraj, {2, 9, 2005}},        {F::EidAlFitr, {3, 11, 2005}},      {F::EidAlAdha, {10, 1, 2006}},
    {F::IslamicNewYear, {31, 1, 2006}},  {F::Mawlid, {10, 4, 2006}},         {F::IsraMiraj, {21, 8, 2006}},
    {F::EidAlFitr, {24, 10, 2006}},      {F::EidAlAdha, {20, 12, 2007}},     {F::IslamicNewYear, {10, 1, 2008}},
    {F::Mawlid, {20, 3, 2008}},          {F::IsraMiraj, {30, 7, 2008}},      {F::EidAlFitr, {1, 10, 2008}},
    {F::EidAlAdha, {8, 12, 2008}},       {F::IslamicNewYear, {29, 12, 2008}}, {F::Mawlid, {9, 3, 2009}},
    {F::IsraMiraj, {20, 7, 2009}},       {F::EidAlAdha, {27, 11, 2009}},     {F::IslamicNewYear, {18, 12, 2009}},
    {F::Mawlid, {26, 2, 2010}},          {F::EidAlFitr, {10, 9, 2010}},      {F::EidAlAdha, {17, 11, 2010}},
    {F::IslamicNewYear, {7, 12, 2010}},  {F::Mawlid, {15, 2, 2011}},         {F::IsraMiraj, {29, 6, 2011}},
    {F::EidAlFitr, {30, 8, 2011}},       {F::EidAlAdha, {26, 10, 2012}},     {F::IslamicNewYear, {15, 11, 2012}},
    {F::Mawlid, {24, 1, 2013}},          {F::IsraMiraj, {6, 6, 2013}},       {F::EidAlFitr, {8, 8, 2013}},
    {F::EidAlAdha, {15, 10, 2013}},      {F::IslamicNewYear, {5, 11, 2013}}, {F::Mawlid, {14, 1, 2014}},
    {F::IsraMiraj, {27, 5, 2014}},       {F::EidAlFitr, {28, 7, 2014}},      {F::EidAlFitr, {17, 7, 2015}},
    {F::EidAlAdha, {24, 9, 2015}},       {F::IslamicNewYear, {14, 10, 2015}}, {F::Mawlid, {24, 12, 2015}},
    {F::IsraMiraj, {6, 5, 2016}},        {F::EidAlFitr, {6, 7, 2016}},       {F::EidAlAdha, {12, 9, 2016}},
    {F::Mawlid, {12, 12, 2016}},         {F::IsraMiraj, {24, 4, 2017}},      {F::EidAlAdha, {1, 9, 2017}},
    {F::IslamicNewYear, {21, 9, 2017}},  {F::Mawlid, {1, 12, 2017}},         {F::EidAlFitr, {15, 6, 2018}},
    {F::EidAlAdha, {22, 8, 2018}},       {F::IslamicNewYear, {11, 9, 2018}}, {F::Mawlid, {20, 11, 2018}},
    {F::IsraMiraj, {3, 4, 2019}},        {F::EidAlFitr, {5, 6, 2019}},       {F::EidAlAdha, {31, 7, 2020}},
    {F::IslamicNewYear, {20, 8, 2020}},  {F::Mawlid, {29, 10, 2020}},        {F::IsraMiraj, {11, 3, 2021}},
    {F::EidAlFitr, {13, 5, 2021}},       {F::EidAlAdha, {20, 7, 2021}},
    {F::IslamicNewYear, {10, 8, 2021}, {11, 8, 2021}},
    {F::Mawlid, {19, 10, 2021}, {20, 10, 2021}},
    {F::IsraMiraj, {28, 2, 2022}},       {F::EidAlFitr, {2, 5, 2022}},       {F::EidAlAdha, {29, 6, 2023}},
    {F::IslamicNewYear, {19, 7, 2023}},  {F::Mawlid, {28, 9, 2023}},         {F::IsraMiraj, {8, 2, 2024}},
    {F::EidAlFitr, {10, 4, 2024}},       {F::EidAlAdha, {17, 6, 2024}},      {F::Mawlid, {16, 9, 2024}},
    {F::IsraMiraj, {27, 1, 2025}},       {F::EidAlFitr, {31, 3, 2025}},      {F::EidAlAdha, {6, 6, 2025}},
    {F::IslamicNewYear, {27, 6, 2025}},  {F::Mawlid, {5, 9, 2025}},          {F::IsraMiraj, {16, 1, 2026}},
    {F::EidAlAdha, {27, 5, 2026}},       {F::IslamicNewYear, {16, 6, 2026}}, {F::Mawlid, {25, 8, 2026}},
    // Projected by the MABIMS criterion (the 2027 row above).
    {F::IsraMiraj, {5, 1, 2027}},        {F::EidAlFitr, {10, 3, 2027}},      {F::EidAlAdha, {17, 5, 2027}},
});

bool bej_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em + 38 ||
           on(f, 17, M::August) || on(f, 25, M::December) || BEJ_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace indonesia_detail

namespace indonesia {

std::span<const IslamicFeastDate> islamic_feast_dates() { return indonesia_detail::BEJ_ISLAMIC_FEASTS; }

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
