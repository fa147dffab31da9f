#include "core/time/calendars/hungary.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace hungary_detail {

using namespace market_rules;

using M = Month;

bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || on(f, 15, M::March) || (f.day_of_year == em - 3 && f.year >= 2017) ||
           f.day_of_year == em || on(f, 1, M::May) || f.day_of_year == em + 49 || on(f, 20, M::August) ||
           on(f, 23, M::October) || on(f, 1, M::November) || (on(f, 24, M::December) && f.year >= 2026) ||
           on(f, 25, M::December) || on(f, 26, M::December);
}

// The rest days the government decrees each year, each worked on a Saturday
// instead, which the Budapest exchange and the banks keep: the Monday before a
// fixed holiday on a Tuesday, the Friday after one on a Thursday, and
// 24 December (a holiday itself from 2026). Every decree from 2000 to 2026
// follows this rule, but 2002's left Friday 27 December a working day.
bool is_bridge_day(const DayFields& f) {
    if (f.year < 2000) return false;
    if (on(f, 24, M::December)) return true;
    if (f.weekday == Weekday::Monday)
        return on(f, 14, M::March) || on(f, 30, M::April) || on(f, 19, M::August) || on(f, 22, M::October) ||
               on(f, 31, M::October) || on(f, 31, M::December) || (on(f, 23, M::December) && f.year >= 2026);
    if (f.weekday == Weekday::Friday)
        return on(f, 2, M::January) || on(f, 16, M::March) || on(f, 2, M::May) || on(f, 21, M::August) ||
               on(f, 24, M::October) || on(f, 2, M::November) || (on(f, 27, M::December) && f.year != 2002);
    return false;
}

}  // namespace hungary_detail

namespace hungary {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !hungary_detail::is_holiday(f) && !hungary_detail::is_bridge_day(f);
}

}  // namespace hungary

Calendar Hungary::make() { return Calendar::from_impl(std::make_shared<const hungary::Impl>()); }

}  // namespace orvane
