#include "core/time/calendars/singapore.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "core/time/calendars/islamic_feasts.hpp"

namespace orvane {

namespace singapore_detail {

using namespace market_rules;

using M = Month;

// The lunar, substitute and one-off closings of each year: a holiday on a
// Sunday moves to the Monday (polling days and the SG50 day included).
constexpr std::array SGX_ROWS = std::to_array<HolidayRow>({
    {2000, "7 Feb; 16 Mar; 18 May; 26 Oct; 27 Dec"},
    {2001, "24-25 Jan; 6 Mar; 7 May; 14 Nov; 17 Dec"},
    {2002, "12-13 Feb; 27 May; 4 Nov; 6 Dec"},
    {2003, "3,12 Feb; 15 May; 23 Oct; 25 Nov"},
    {2004, "22-23 Jan; 2 Feb; 2 Jun; 11,15 Nov"},
    {2005, "21 Jan; 9-10 Feb; 2,23 May; 1,3 Nov; 26 Dec"},
    {2006, "10,30-31 Jan; 12 May; 24 Oct"},
    {2007, "2 Jan; 19-20 Feb; 31 May; 8 Nov; 20 Dec"},
    {2008, "7-8 Feb; 19 May; 1,27 Oct; 8 Dec"},
    {2009, "26-27 Jan; 21 Sep; 16,27 Nov"},
    {2010, "15-16 Feb; 28 May; 10 Sep; 5,17 Nov"},
    {2011, "3-4 Feb; 2,17 May; 30 Aug; 26 Oct; 7 Nov; 26 Dec"},
    {2012, "23-24 Jan; 20 Aug; 26 Oct; 13 Nov"},
    {2013, "11-12 Feb; 24 May; 8 Aug; 15 Oct"},
    {2014, "31 Jan; 13 May; 28 Jul; 6,22 Oct"},
    {2015, "19-20 Feb; 1 Jun; 17 Jul; 7 Aug; 11,24 Sep; 10 Nov"},
    {2016, "8-9 Feb; 2 May; 6 Jul; 12 Sep; 26 Dec"},
    {2017, "30 Jan; 10 May; 26 Jun; 1 Sep; 18 Oct"},
    {2018, "16 Feb; 29 May; 15 Jun; 22 Aug; 6 Nov"},
    {2019, "5-6 Feb; 20 May; 5 Jun; 12 Aug; 28 Oct"},
    {2020, "27 Jan; 7,25 May; 10,31 Jul"},
    {2021, "12 Feb; 13,26 May; 20 Jul; 4 Nov"},
    {2022, "1-2 Feb; 2-3,16 May; 11 Jul; 24 Oct; 26 Dec"},
    {2023, "23-24 Jan; 2,29 Jun; 1 Sep; 13 Nov"},
    {2024, "12 Feb; 10 Apr; 22 May; 17 Jun; 31 Oct"},
    {2025, "29-30 Jan; 31 Mar; 12 May; 20 Oct"},
    {2026, "17-18 Feb; 27 May; 1 Jun; 9 Nov"},
    // Projected ahead of the gazetted list: Hari Raya Puasa (10 March) and Hari
    // Raya Haji (17 May) by MUIS's calendar, the MABIMS criterion (the moon at
    // least 3 degrees high and 6.4 degrees from the sun at sunset in
    // Singapore), met on the second evening after each conjunction.
    {2027, "8 Feb; 10 Mar; 17,20 May; 28 Oct"},
});
constexpr DatedHolidays SGX_HOLIDAYS(holiday_dates<holiday_count(SGX_ROWS)>(SGX_ROWS, WeekdaysOnly::Yes));
static_assert(rows_cover_years(SGX_ROWS, Singapore::FIRST_TABULATED_YEAR, Singapore::LAST_TABULATED_YEAR),
              "the guard's first year starts a run of rows through the last");

using F = IslamicFeast;

// The rows' Islamic feasts by name: Hari Raya Puasa and Hari Raya Haji on the
// dates of the government's list, a Sunday feast with the day it moves to.
constexpr std::array SGX_ISLAMIC_FEASTS = std::to_array<IslamicFeastDate>({
    {F::EidAlAdha, {16, 3, 2000}},
    {F::EidAlFitr, {27, 12, 2000}},
    {F::EidAlAdha, {6, 3, 2001}},
    {F::EidAlFitr, {17, 12, 2001}},
    {F::EidAlFitr, {6, 12, 2002}},
    {F::EidAlAdha, {12, 2, 2003}},
    {F::EidAlFitr, {25, 11, 2003}},
    {F::EidAlAdha, {1, 2, 2004}, {2, 2, 2004}},
    {F::EidAlFitr, {14, 11, 2004}, {15, 11, 2004}},
    {F::EidAlAdha, {21, 1, 2005}},
    {F::EidAlFitr, {3, 11, 2005}},
    {F::EidAlAdha, {10, 1, 2006}},
    {F::EidAlFitr, {24, 10, 2006}},
    {F::EidAlAdha, {31, 12, 2006}, {2, 1, 2007}},  // the Monday is New Year's Day
    {F::EidAlAdha, {20, 12, 2007}},
    {F::EidAlFitr, {1, 10, 2008}},
    {F::EidAlAdha, {8, 12, 2008}},
    {F::EidAlFitr, {20, 9, 2009}, {21, 9, 2009}},
    {F::EidAlAdha, {27, 11, 2009}},
    {F::EidAlFitr, {10, 9, 2010}},
    {F::EidAlAdha, {17, 11, 2010}},
    {F::EidAlFitr, {30, 8, 2011}},
    {F::EidAlAdha, {6, 11, 2011}, {7, 11, 2011}},
    {F::EidAlFitr, {19, 8, 2012}, {20, 8, 2012}},
    {F::EidAlAdha, {26, 10, 2012}},
    {F::EidAlFitr, {8, 8, 2013}},
    {F::EidAlAdha, {15, 10, 2013}},
    {F::EidAlFitr, {28, 7, 2014}},
    {F::EidAlAdha, {5, 10, 2014}, {6, 10, 2014}},
    {F::EidAlFitr, {17, 7, 2015}},
    {F::EidAlAdha, {24, 9, 2015}},
    {F::EidAlFitr, {6, 7, 2016}},
    {F::EidAlAdha, {12, 9, 2016}},
    {F::EidAlFitr, {25, 6, 2017}, {26, 6, 2017}},
    {F::EidAlAdha, {1, 9, 2017}},
    {F::EidAlFitr, {15, 6, 2018}},
    {F::EidAlAdha, {22, 8, 2018}},
    {F::EidAlFitr, {5, 6, 2019}},
    {F::EidAlAdha, {11, 8, 2019}, {12, 8, 2019}},
    {F::EidAlFitr, {24, 5, 2020}, {25, 5, 2020}},
    {F::EidAlAdha, {31, 7, 2020}},
    {F::EidAlFitr, {13, 5, 2021}},
    {F::EidAlAdha, {20, 7, 2021}},
    {F::EidAlFitr, {3, 5, 2022}},
    {F::EidAlAdha, {10, 7, 2022}, {11, 7, 2022}},
    {F::EidAlAdha, {29, 6, 2023}},
    {F::EidAlFitr, {10, 4, 2024}},
    {F::EidAlAdha, {17, 6, 2024}},
    {F::EidAlFitr, {31, 3, 2025}},
    {F::EidAlAdha, {27, 5, 2026}},
    // Projected by MUIS's calendar (the 2027 row above).
    {F::EidAlFitr, {10, 3, 2027}},
    {F::EidAlAdha, {17, 5, 2027}},
});

bool sgx_holiday(const DayFields& f) {
    return observed_mon(f, 1, M::January) || f.day_of_year == easter_monday(f.year) - 3 || on(f, 1, M::May) ||
           observed_mon(f, 9, M::August) || on(f, 25, M::December) || SGX_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace singapore_detail

namespace singapore {

std::span<const IslamicFeastDate> islamic_feast_dates() { return singapore_detail::SGX_ISLAMIC_FEASTS; }

bool SgxImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    require_tabulated_year(
        f.year, Singapore::LAST_TABULATED_YEAR,
        "Singapore public/lunar holidays are tabulated only through {}; year {} is beyond the supported horizon");
    return !is_weekend(f.weekday) && !singapore_detail::sgx_holiday(f);
}

}  // namespace singapore

Calendar Singapore::make() { return Calendar::from_impl(std::make_shared<const singapore::SgxImpl>()); }

}  // namespace orvane
