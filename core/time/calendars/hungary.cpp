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

}  // namespace hungary_detail

namespace hungary {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !hungary_detail::is_holiday(f);
}

}  // namespace hungary

Calendar Hungary::make() { return Calendar::from_impl(std::make_shared<const hungary::Impl>()); }

}  // namespace orvane
