#include "core/time/calendars/serbia.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace serbia_detail {

using namespace market_rules;

using M = Month;

// The state holidays are 1-2 January, 15-16 February (Statehood Day, from
// 2002), 1-2 May and 11 November (Armistice Day, from 2012). One that falls
// on a Sunday gives the first following working day off. The religious
// holidays (Orthodox Christmas, Good Friday to Easter Monday) are not moved.
bool is_fixed_holiday(const DayFields& f) {
    return (f.month == M::January && f.day <= 2) || on(f, 7, M::January) ||
           (f.month == M::February && (f.day == 15 || f.day == 16) && f.year >= 2002) ||
           (f.month == M::May && f.day <= 2) || (on(f, 11, M::November) && f.year >= 2012);
}

bool is_holiday_before_substitutes(const DayFields& f) {
    const std::int32_t oem = orthodox_easter_monday(f.year);
    return is_fixed_holiday(f) || f.day_of_year == oem - 3 || f.day_of_year == oem;
}

// Whether f is the day off for a state holiday that fell on a Sunday: the
// first weekday after that Sunday that is no holiday itself.
bool is_substitute(const DayFields& f) {
    if (is_saturday_or_sunday(f.weekday) || is_holiday_before_substitutes(f)) return false;
    struct Span {
        Month month;
        std::int32_t first, last, from_year;
    };
    constexpr Span state_holidays[] = {
        {M::January, 1, 2, Date::MIN_YEAR},
        {M::February, 15, 16, 2002},
        {M::May, 1, 2, Date::MIN_YEAR},
        {M::November, 11, 11, 2012},
    };
    // The Sunday before f, as a day of f's month (Sunday = 1, Monday = 2, ...).
    const std::int32_t sunday = f.day - (static_cast<std::int32_t>(f.weekday) - 1);
    for (const Span& s : state_holidays) {
        if (f.month != s.month || f.year < s.from_year || sunday < s.first || sunday > s.last) continue;
        bool days_between_off = true;
        for (std::int32_t k = 1; k < f.day - sunday && days_between_off; ++k) {
            DayFields g = f;
            g.day -= k;
            g.day_of_year -= k;  // the weekday plays no part in the holiday test
            days_between_off = is_holiday_before_substitutes(g);
        }
        if (days_between_off) return true;
    }
    return false;
}

bool is_holiday(const DayFields& f) {
    return is_holiday_before_substitutes(f) || is_substitute(f) || on(f, 31, M::December);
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
