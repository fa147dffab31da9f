#include "core/time/calendars/croatia.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace croatia_detail {

using namespace market_rules;

using M = Month;

bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || on(f, 6, M::January) || (f.day_of_year == em - 3 && f.year >= 2016) ||
           f.day_of_year == em || f.day_of_year == em + 59 || on(f, 1, M::May) || on(f, 30, M::May) ||
           on(f, 22, M::June) || on(f, 5, M::August) || on(f, 15, M::August) || on(f, 18, M::November) ||
           (f.month == M::December && ((f.day >= 24 && f.day <= 26) || f.day == 31));
}

}  // namespace croatia_detail

namespace croatia {

bool ZseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !croatia_detail::is_holiday(f);
}

}  // namespace croatia

Calendar Croatia::make() { return Calendar::from_impl(std::make_shared<const croatia::ZseImpl>()); }

}  // namespace orvane
