#include "core/time/calendars/ukraine.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace ukraine_detail {

using namespace market_rules;

using M = Month;

// Labour Day is 1 and 2 May, and Monday 3 May (1 May on a Saturday). Western
// Christmas (25 December) is a holiday from 2017.
bool is_holiday(const DayFields& f) {
    const std::int32_t oem = orthodox_easter_monday(f.year);
    return with_monday_substitute(f, 1, M::January) || with_monday_substitute(f, 7, M::January) ||
           with_monday_substitute(f, 8, M::March) || f.day_of_year == oem || on(f, 1, M::May) ||
           on(f, 2, M::May) || (on(f, 3, M::May) && f.weekday == Weekday::Monday) ||
           with_monday_substitute(f, 9, M::May) || f.day_of_year == oem + 49 || on(f, 28, M::June) ||
           on(f, 24, M::August) || (on(f, 14, M::October) && f.year >= 2015) ||
           (on(f, 25, M::December) && f.year >= 2017);
}

}  // namespace ukraine_detail

namespace ukraine {

bool UseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !ukraine_detail::is_holiday(f);
}

}  // namespace ukraine

Calendar Ukraine::make() { return Calendar::from_impl(std::make_shared<const ukraine::UseImpl>()); }

}  // namespace orvane
