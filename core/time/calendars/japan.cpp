#include "core/time/calendars/japan.hpp"

#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace japan_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

constexpr DatedHolidays ONE_OFF_HOLIDAYS(std::array<HolidayDate, 14>{{
    {10, 4, 1959},  // wedding of the Crown Prince
    {24, 2, 1989},  // funeral of the Showa Emperor
    {12, 11, 1990}, // enthronement of the Heisei Emperor
    {9, 6, 1993},   // wedding of the Crown Prince
    {30, 4, 2019}, {1, 5, 2019}, {2, 5, 2019}, {22, 10, 2019},  // accession of the Reiwa Emperor
    {23, 7, 2020}, {24, 7, 2020}, {10, 8, 2020},                // Olympic moves
    {22, 7, 2021}, {23, 7, 2021}, {9, 8, 2021},
}});

constexpr std::int32_t floor_div(std::int32_t a, std::int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The equinox drifts by 0.242194 days a year against the calendar, and each
// leap day since 2000 brings it back by one: t/4 - t/100 + t/400 leap days,
// by the Gregorian rule (2100 is not leap). Floor division keeps the count
// right for the years before 2000, where t is negative.
std::int32_t equinox_day(std::int32_t year, double day_in_2000) {
    const std::int32_t t = year - 2000;
    const std::int32_t leap_days = floor_div(t, 4) - floor_div(t, 100) + floor_div(t, 400);
    const double v = t * 0.242194;
    return static_cast<std::int32_t>((v + day_in_2000) - leap_days);
}

bool japan_holiday(const DayFields& f) {
    const std::int32_t y = f.year;
    const W w = f.weekday;
    // The equinoxes are computed only in their own months.
    const bool vernal_equinox =
        f.month == M::March && observed_mon(f, japan::vernal_equinox_day(y), M::March);
    const std::int32_t autumnal = f.month == M::September ? japan::autumnal_equinox_day(y) : 0;
    const bool new_year = f.month == M::January && f.day <= 3;
    const bool coming_of_age = y <= 1999 ? observed_mon(f, 15, M::January) : monday_between(f, 8, 14, M::January);
    const bool marine_day = (y >= 1996 && y <= 2002 && observed_mon(f, 20, M::July)) ||
                            (((y >= 2003 && y <= 2019) || y >= 2022) && monday_between(f, 15, 21, M::July));
    const bool mountain_day = ((y >= 2016 && y <= 2019) || y >= 2022) && observed_mon(f, 11, M::August);
    const bool respect_for_the_aged =
        y <= 2002 ? observed_mon(f, 15, M::September) : monday_between(f, 15, 21, M::September);
    const bool citizens_holiday = y >= 2003 && weekday_between(f, W::Tuesday, 16, 22, M::September) &&
                                  f.day + 1 == autumnal;
    // 6 May is the Monday after a Sunday 5 May; from 2007 also the day off
    // for 3 or 4 May on a Sunday, the first day after them that is no holiday.
    const bool golden_week_substitute =
        on(f, 6, M::May) && (w == W::Monday || (y >= 2007 && (w == W::Tuesday || w == W::Wednesday)));
    const bool sports_day = y <= 1999 ? observed_mon(f, 10, M::October)
                                      : ((y <= 2019 || y >= 2022) && monday_between(f, 8, 14, M::October));
    return new_year || coming_of_age || observed_mon(f, 11, M::February) ||
           (y >= 2020 && observed_mon(f, 23, M::February)) || vernal_equinox ||
           observed_mon(f, 29, M::April) || (f.month == M::May && f.day >= 3 && f.day <= 5) ||
           golden_week_substitute || marine_day ||
           mountain_day || respect_for_the_aged || citizens_holiday || observed_mon(f, autumnal, M::September) ||
           sports_day || observed_mon(f, 3, M::November) || observed_mon(f, 23, M::November) ||
           (y >= 1989 && y <= 2018 && observed_mon(f, 23, M::December)) || on(f, 31, M::December) ||
           ONE_OFF_HOLIDAYS.contains(y, f.day_of_year);
}

}  // namespace japan_detail

namespace japan {

std::int32_t vernal_equinox_day(std::int32_t year) { return japan_detail::equinox_day(year, 20.69115); }
std::int32_t autumnal_equinox_day(std::int32_t year) { return japan_detail::equinox_day(year, 23.09); }

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !japan_detail::japan_holiday(f);
}

}  // namespace japan

Calendar Japan::make() { return Calendar::from_impl(std::make_shared<const japan::Impl>()); }

}  // namespace orvane
