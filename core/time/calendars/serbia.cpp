#include "core/time/calendars/serbia.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace serbia_detail {

using namespace market_rules;

using M = Month;

// Statehood Day is 15 and 16 February, and Monday 17 February when the 15th is
// a Saturday.
bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || on(f, 2, M::January) || on(f, 7, M::January) || on(f, 15, M::February) ||
           on(f, 16, M::February) || (on(f, 17, M::February) && f.weekday == Weekday::Monday) ||
           (f.day_of_year == em - 3 && f.year >= 2016) || f.day_of_year == em || on(f, 1, M::May) ||
           on(f, 11, M::November) || on(f, 31, M::December);
}

}  // namespace serbia_detail

namespace serbia {

bool BseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !serbia_detail::is_holiday(f);
}

}  // namespace serbia

Calendar Serbia::make() { return Calendar::from_impl(std::make_shared<const serbia::BseImpl>()); }

}  // namespace orvane
