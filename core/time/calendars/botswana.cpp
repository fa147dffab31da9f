#include "core/time/calendars/botswana.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace botswana_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// The Public Holidays Act's days; a holiday on a Sunday gives the next day
// that is not a public holiday: the Monday after it, or the Tuesday when that
// Monday is a holiday itself (1 January, 30 September, 25 December).
bool botswana_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const W w = f.weekday;
    // New Year's Day and the New Year holiday, 1 and 2 January; Monday 3
    // January for a 2 January on a Sunday, Tuesday 3 January for a 1 January
    // on a Sunday (its Monday is the New Year holiday).
    const bool new_year =
        on(f, 1, M::January) || on(f, 2, M::January) || (on(f, 3, M::January) && (w == W::Monday || w == W::Tuesday));
    // President's Day, the third Monday of July, and the holiday the day after.
    const bool presidents_day = monday_between(f, 15, 21, M::July) || weekday_between(f, W::Tuesday, 16, 22, M::July);
    // Botswana Day, 30 September and 1 October, on Monday and Tuesday when
    // 1 October is a Sunday; Tuesday 2 October for a 30 September on a Sunday.
    const bool botswana_day = on(f, 30, M::September) || on(f, 1, M::October) ||
                              (on(f, 2, M::October) && (w == W::Monday || w == W::Tuesday)) ||
                              (on(f, 3, M::October) && w == W::Tuesday);
    // Christmas on a Sunday: Boxing Day is the Monday, the Tuesday is off.
    const bool christmas_substitute = on(f, 27, M::December) && w == W::Tuesday;
    return new_year || f.day_of_year == em - 3 || f.day_of_year == em || f.day_of_year == em + 38 ||
           observed_mon(f, 1, M::May) || observed_mon(f, 1, M::July) || presidents_day || botswana_day ||
           on(f, 25, M::December) || observed_mon(f, 26, M::December) || christmas_substitute;
}

}  // namespace botswana_detail

namespace botswana {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !botswana_detail::botswana_holiday(f);
}

}  // namespace botswana

Calendar Botswana::make() { return Calendar::from_impl(std::make_shared<const botswana::Impl>()); }

}  // namespace orvane
