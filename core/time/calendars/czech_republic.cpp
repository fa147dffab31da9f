/*
 * Decides whether the Prague exchange trades on a date: weekends are ruled out first, then yearly
 * fixed dates, days counted from Easter Monday and a list of one-off closings.
 */
#include "core/time/calendars/czech_republic.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace czechrepublic_detail {

using namespace market_rules;

using M = Month;

// Entries are day, month, year. Both dates were Fridays that the yearly rules below leave open, so
// only this list closes them.
constexpr DatedHolidays EXCHANGE_CLOSINGS(std::array<HolidayDate, 2>{{
    {2, 1, 2004},
    {31, 12, 2004},
}});

bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // Good Friday is closed only from 2016: in 2026 em is 96, so day 93, 3 April, is a holiday.
    return on(f, 1, M::January) || (f.day_of_year == em - 3 && f.year >= 2016) || f.day_of_year == em ||
           on(f, 1, M::May) || on(f, 8, M::May) || on(f, 5, M::July) || on(f, 6, M::July) ||
           on(f, 28, M::September) || on(f, 28, M::October) || on(f, 17, M::November) ||
           (f.month == M::December && f.day >= 24 && f.day <= 26) ||
           EXCHANGE_CLOSINGS.contains(f.year, f.day_of_year);
}

}  // namespace czechrepublic_detail

namespace czechrepublic {

bool PseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !czechrepublic_detail::is_holiday(f);
}

}  // namespace czechrepublic

Calendar CzechRepublic::make() { return Calendar::from_impl(std::make_shared<const czechrepublic::PseImpl>()); }

}  // namespace orvane
