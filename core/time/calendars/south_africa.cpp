#include "core/time/calendars/south_africa.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace southafrica_detail {

using namespace market_rules;

using M = Month;

// Days declared public holidays: the national and municipal election days,
// 31 December 1999 and 3 January 2000 (the millennium changeover: 2 January, a
// Sunday, was declared too and kept on the Monday), 2 May 2008 (Human Rights Day
// fell on Good Friday), 27 December 2011, 2016 and 2022 (Christmas on a
// Sunday, whose Monday was already the Day of Goodwill) and 15 December 2023
// (the Rugby World Cup).
constexpr DatedHolidays ONE_OFF_HOLIDAYS(std::array<HolidayDate, 18>{{
    {2, 6, 1999},
    {31, 12, 1999},
    {3, 1, 2000},
    {5, 12, 2000},
    {14, 4, 2004},
    {1, 3, 2006},
    {2, 5, 2008},
    {22, 4, 2009},
    {18, 5, 2011},
    {27, 12, 2011},
    {7, 5, 2014},
    {3, 8, 2016},
    {27, 12, 2016},
    {8, 5, 2019},
    {1, 11, 2021},
    {27, 12, 2022},
    {15, 12, 2023},
    {29, 5, 2024},
}});

bool southafrica_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return observed_mon(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em ||
           observed_mon(f, 21, M::March) || observed_mon(f, 27, M::April) || observed_mon(f, 1, M::May) ||
           observed_mon(f, 16, M::June) || observed_mon(f, 9, M::August) || observed_mon(f, 24, M::September) ||
           observed_mon(f, 16, M::December) || on(f, 25, M::December) || observed_mon(f, 26, M::December) ||
           ONE_OFF_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace southafrica_detail

namespace southafrica {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !southafrica_detail::southafrica_holiday(f);
}

}  // namespace southafrica

Calendar SouthAfrica::make() { return Calendar::from_impl(std::make_shared<const southafrica::Impl>()); }

}  // namespace orvane
