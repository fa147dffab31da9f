/*
 * Tests a date for the euro payment calendar: weekends first, then recurring holidays, more of
 * them from 2000 on, then a short list of single closings.
 */
#include "core/time/calendars/target.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace target_detail {

using namespace market_rules;

using M = Month;

// 31 December 2000 needs no entry, being a Sunday that the weekend test already rules out.
constexpr DatedHolidays YEAR_END_CLOSINGS(std::array<HolidayDate, 3>{{
    {31, 12, 1998},
    {31, 12, 1999},
    {31, 12, 2001},
}});

bool is_holiday(const DayFields& f) {
    // Good Friday, Easter Monday, Labour Day and 26 December closed from 2000.
    const bool from_2000 = f.year >= 2000;
    const std::int32_t em = easter_monday(f.year);
    // In 2000 Easter Monday is day 115 and Good Friday day 112, both closed; in 1999 the same two
    // holidays stay business days.
    return on(f, 1, M::January) || on(f, 25, M::December) ||
           (from_2000 && (f.day_of_year == em - 3 || f.day_of_year == em || on(f, 1, M::May) ||
                          on(f, 26, M::December))) ||
           YEAR_END_CLOSINGS.contains(f.year, f.day_of_year);
}

}  // namespace target_detail

namespace target {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !target_detail::is_holiday(f);
}

}  // namespace target

Calendar Target::make() { return Calendar::from_impl(std::make_shared<const target::Impl>()); }

}  // namespace orvane
