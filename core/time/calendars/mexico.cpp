#include "core/time/calendars/mexico.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace mexico_detail {

using namespace market_rules;

using M = Month;

// The day the federal executive changes hands, every six years (labour law
// of 1970): 1 December until 2018, 1 October from 2024.
bool inauguration_day(const DayFields& f) {
    if (f.year % 6 != 2 || f.year < 1970) return false;
    return f.year <= 2018 ? on(f, 1, M::December) : on(f, 1, M::October);
}

bool bmv_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // From 2006 three national holidays are observed on a Monday; Benito
    // Juárez's bicentenary kept 21 March in 2006.
    const bool moved = f.year >= 2006;
    const bool juarez = f.year == 2006 ? on(f, 21, M::March)
                                       : (moved ? monday_between(f, 15, 21, M::March) : on(f, 21, M::March));
    return on(f, 1, M::January) || (moved ? monday_between(f, 1, 7, M::February) : on(f, 5, M::February)) ||
           juarez || f.day_of_year == em - 4 ||
           f.day_of_year == em - 3 || on(f, 1, M::May) || on(f, 16, M::September) ||
           inauguration_day(f) || on(f, 2, M::November) ||
           (moved ? monday_between(f, 15, 21, M::November) : on(f, 20, M::November)) || on(f, 12, M::December) ||
           on(f, 25, M::December);
}

}  // namespace mexico_detail

namespace mexico {

bool BmvImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !mexico_detail::bmv_holiday(f);
}

}  // namespace mexico

Calendar Mexico::make() { return Calendar::from_impl(std::make_shared<const mexico::BmvImpl>()); }

}  // namespace orvane
