/*
 * Decides Finnish business days by rejecting weekends first, then fixed dates and days offset from
 * Easter Monday.
 */
#include "core/time/calendars/finland.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace finland_detail {

using namespace market_rules;

using M = Month;

bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // Ascension is em + 38: in 2025, 111 + 38 = 149, 29 May. The window 19 to 25 June spans seven
    // days, so it holds exactly one Friday, 20 June in 2025.
    return on(f, 1, M::January) || on(f, 6, M::January) || f.day_of_year == em - 3 || f.day_of_year == em ||
           f.day_of_year == em + 38 || on(f, 1, M::May) || weekday_between(f, Weekday::Friday, 19, 25, M::June) ||
           on(f, 6, M::December) || (f.month == M::December && f.day >= 24 && f.day <= 26);
}

}  // namespace finland_detail

namespace finland {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !finland_detail::is_holiday(f);
}

}  // namespace finland

Calendar Finland::make() { return Calendar::from_impl(std::make_shared<const finland::Impl>()); }

}  // namespace orvane
