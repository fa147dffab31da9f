#include "core/time/calendars/slovakia.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace slovakia_detail {

using namespace market_rules;

using M = Month;

// The exchange's year-end closings of 2004 and 2005, and 30 October 2018, a
// one-off day off for the centenary of the Declaration of the Slovak Nation.
constexpr DatedHolidays EXCHANGE_CLOSINGS(std::array<HolidayDate, 10>{{
    {30, 10, 2018},
    {27, 12, 2004},
    {28, 12, 2004},
    {29, 12, 2004},
    {30, 12, 2004},
    {31, 12, 2004},
    {27, 12, 2005},
    {28, 12, 2005},
    {29, 12, 2005},
    {30, 12, 2005},
}});

// Constitution Day (1 September) and Freedom and Democracy Day (17 November)
// are no days off from 2025. The consolidation law of 2025, amending the act
// on state holidays and days off (No. 241/1993), also made the Day of Victory
// over Fascism (8 May) and the Day of Our Lady of Seven Sorrows (15 September)
// working days in 2026, for that year only.
bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || on(f, 6, M::January) || f.day_of_year == em - 3 || f.day_of_year == em ||
           on(f, 1, M::May) || (on(f, 8, M::May) && f.year != 2026) || on(f, 5, M::July) || on(f, 29, M::August) ||
           (on(f, 1, M::September) && f.year <= 2024) ||
           (on(f, 15, M::September) && f.year != 2026) || on(f, 1, M::November) ||
           (on(f, 17, M::November) && f.year <= 2024) || (f.month == M::December && f.day >= 24 && f.day <= 26) ||
           EXCHANGE_CLOSINGS.contains(f.year, f.day_of_year);
}

}  // namespace slovakia_detail

namespace slovakia {

bool BsseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !slovakia_detail::is_holiday(f);
}

}  // namespace slovakia

Calendar Slovakia::make() { return Calendar::from_impl(std::make_shared<const slovakia::BsseImpl>()); }

}  // namespace orvane
