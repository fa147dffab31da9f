#include "core/time/calendars/argentina.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace argentina_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

bool merval_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const bool day_of_the_americas =
        f.weekday == W::Monday && f.month == M::October &&
        (f.day == 10 || f.day == 11 || f.day == 12 || f.day == 15 || f.day == 16);
    return on(f, 1, M::January) || f.day_of_year == em - 4 || f.day_of_year == em - 3 || on(f, 1, M::May) ||
           on(f, 25, M::May) || monday_between(f, 15, 21, M::June) || on(f, 9, M::July) ||
           monday_between(f, 15, 21, M::August) || day_of_the_americas || on(f, 8, M::December) ||
           on(f, 24, M::December) || (on(f, 30, M::December) && f.weekday == W::Friday) || on(f, 31, M::December);
}

}  // namespace argentina_detail

namespace argentina {

bool MervalImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !argentina_detail::merval_holiday(f);
}

}  // namespace argentina

Calendar Argentina::make() { return Calendar::from_impl(std::make_shared<const argentina::MervalImpl>()); }

}  // namespace orvane
