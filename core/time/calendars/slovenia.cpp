#include "core/time/calendars/slovenia.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace slovenia_detail {

using namespace market_rules;

using M = Month;

// 2 January was no holiday from 2013 to 2016. Prešeren Day, the Day of
// Uprising Against Occupation and Remembrance Day are work-free days under the
// holidays law of 1991, and the exchange closes on them.
bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const bool from_1992 = f.year >= 1992;
    return on(f, 1, M::January) || (on(f, 2, M::January) && (f.year <= 2012 || f.year >= 2017)) ||
           (from_1992 && (on(f, 8, M::February) || on(f, 27, M::April) || on(f, 1, M::November))) ||
           (f.year == 2023 && on(f, 14, M::August)) ||  // the Day of Solidarity after the floods
           f.day_of_year == em - 3 || f.day_of_year == em ||
           on(f, 1, M::May) || on(f, 2, M::May) || on(f, 25, M::June) || on(f, 15, M::August) ||
           on(f, 31, M::October) || (f.month == M::December && ((f.day >= 24 && f.day <= 26) || f.day == 31));
}

}  // namespace slovenia_detail

namespace slovenia {

bool LseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !slovenia_detail::is_holiday(f);
}

}  // namespace slovenia

Calendar Slovenia::make() { return Calendar::from_impl(std::make_shared<const slovenia::LseImpl>()); }

}  // namespace orvane
