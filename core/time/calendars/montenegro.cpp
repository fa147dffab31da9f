#include "core/time/calendars/montenegro.hpp"

#include <memory>

#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace montenegro_detail {

using namespace market_rules;

using M = Month;

// Every holiday lasts two days. From the holidays law of 2007, when either
// day of a state holiday falls on a Sunday the next working day is a day off
// too: the day after the holiday, a Tuesday or a Monday.
bool is_holiday(const DayFields& f) {
    const auto two_days = [&f](std::int32_t dd, M mm) { return f.month == mm && (f.day == dd || f.day == dd + 1); };
    const auto sunday_moved = [&f](std::int32_t dd, M mm) {
        return f.year >= 2007 && f.month == mm && f.day == dd + 2 &&
               (f.weekday == Weekday::Monday || f.weekday == Weekday::Tuesday);
    };
    const auto state = [&](std::int32_t dd, M mm) { return two_days(dd, mm) || sunday_moved(dd, mm); };
    return state(1, M::January) || state(1, M::May) || state(21, M::May) || state(13, M::July) ||
           two_days(13, M::November);
}

}  // namespace montenegro_detail

namespace montenegro {

bool MnseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !montenegro_detail::is_holiday(f);
}

}  // namespace montenegro

Calendar Montenegro::make() { return Calendar::from_impl(std::make_shared<const montenegro::MnseImpl>()); }

}  // namespace orvane
