/*
 * Decides Norwegian business days from fixed dates and from offsets to Easter Monday, after ruling
 * out weekends. Holidays on a weekend are not moved.
 */
#include "core/time/calendars/norway.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace norway_detail {

using namespace market_rules;

using M = Month;

bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // Offsets from Easter Monday: -4 Maundy Thursday, -3 Good Friday, +38 Ascension, +49 Whit
    // Monday. In 2024 Easter Monday is day 92, so Ascension is day 130, 9 May.
    return on(f, 1, M::January) || f.day_of_year == em - 4 || f.day_of_year == em - 3 || f.day_of_year == em ||
           f.day_of_year == em + 38 || f.day_of_year == em + 49 || on(f, 1, M::May) || on(f, 17, M::May) ||
           (on(f, 24, M::December) && f.year >= 2002) || on(f, 25, M::December) || on(f, 26, M::December);
}

}  // namespace norway_detail

namespace norway {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !norway_detail::is_holiday(f);
}

}  // namespace norway

Calendar Norway::make() { return Calendar::from_impl(std::make_shared<const norway::Impl>()); }

}  // namespace orvane
