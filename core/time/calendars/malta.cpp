#include "core/time/calendars/malta.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace malta_detail {

using namespace market_rules;

using M = Month;

// The public holidays, with Easter Monday, Christmas Eve, Boxing Day and New
// Year's Eve, on which the exchange closes too. Sette Giugno (7 June) is a
// national day from 1989.
bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || on(f, 10, M::February) || on(f, 19, M::March) || on(f, 31, M::March) ||
           f.day_of_year == em - 3 || f.day_of_year == em || on(f, 1, M::May) ||
           (on(f, 7, M::June) && f.year >= 1989) || on(f, 29, M::June) ||
           on(f, 15, M::August) || on(f, 8, M::September) || on(f, 21, M::September) || on(f, 8, M::December) ||
           on(f, 13, M::December) || (f.month == M::December && ((f.day >= 24 && f.day <= 26) || f.day == 31));
}

}  // namespace malta_detail

namespace malta {

bool MseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !malta_detail::is_holiday(f);
}

}  // namespace malta

Calendar Malta::make() { return Calendar::from_impl(std::make_shared<const malta::MseImpl>()); }

}  // namespace orvane
