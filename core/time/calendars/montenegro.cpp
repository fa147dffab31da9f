#include "core/time/calendars/montenegro.hpp"

#include <memory>

#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace montenegro_detail {

using namespace market_rules;

using M = Month;

// Every holiday lasts two days.
bool is_holiday(const DayFields& f) {
    const auto two_days = [&f](std::int32_t dd, M mm) { return f.month == mm && (f.day == dd || f.day == dd + 1); };
    return two_days(1, M::January) || two_days(1, M::May) || two_days(21, M::May) || two_days(13, M::July) ||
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
