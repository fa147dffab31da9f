/*
 * Rules out weekends, then matches the date against fixed Swiss holidays and days counted from
 * Easter Monday; a holiday that falls on a weekend gives no substitute weekday.
 */
#include "core/time/calendars/switzerland.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace switzerland_detail {

using namespace market_rules;

using M = Month;

bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // In 2023 Easter Monday is day 100, which makes Good Friday 97, Ascension Day 138 and Whit
    // Monday 149.
    return on(f, 1, M::January) || on(f, 2, M::January) || f.day_of_year == em - 3 || f.day_of_year == em ||
           f.day_of_year == em + 38 || f.day_of_year == em + 49 || on(f, 1, M::May) || on(f, 1, M::August) ||
           on(f, 25, M::December) || on(f, 26, M::December);
}

}  // namespace switzerland_detail

namespace switzerland {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !switzerland_detail::is_holiday(f);
}

}  // namespace switzerland

Calendar Switzerland::make() { return Calendar::from_impl(std::make_shared<const switzerland::Impl>()); }

}  // namespace orvane
