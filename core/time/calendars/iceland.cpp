/*
 * Decides Icelandic business days from fixed dates, weekday windows and offsets from Easter
 * Monday, with no yearly table and no substitute for a holiday on a weekend.
 */
#include "core/time/calendars/iceland.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace iceland_detail {

using namespace market_rules;

using M = Month;

bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // Offsets count from Easter Monday: in 2024 that is day 92, so em + 38 is day 130, Ascension
    // Day on 9 May. The seven days 19 to 25 April hold exactly one Thursday.
    return on(f, 1, M::January) || f.day_of_year == em - 4 || f.day_of_year == em - 3 || f.day_of_year == em ||
           weekday_between(f, Weekday::Thursday, 19, 25, M::April) || on(f, 1, M::May) ||
           f.day_of_year == em + 38 || f.day_of_year == em + 49 || on(f, 17, M::June) ||
           monday_between(f, 1, 7, M::August) || on(f, 25, M::December) || on(f, 26, M::December);
}

}  // namespace iceland_detail

namespace iceland {

bool IcexImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !iceland_detail::is_holiday(f);
}

}  // namespace iceland

Calendar Iceland::make() { return Calendar::from_impl(std::make_shared<const iceland::IcexImpl>()); }

}  // namespace orvane
