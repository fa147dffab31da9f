#include "core/time/calendars/denmark.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace denmark_detail {

using namespace market_rules;

using M = Month;

// General Prayer Day was abolished after 2023; the day after Ascension has
// been a bank holiday since 2009.
bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || f.day_of_year == em - 4 || f.day_of_year == em - 3 || f.day_of_year == em ||
           (f.day_of_year == em + 25 && f.year <= 2023) || f.day_of_year == em + 38 ||
           (f.day_of_year == em + 39 && f.year >= 2009) || f.day_of_year == em + 49 || on(f, 5, M::June) ||
           (f.month == M::December && ((f.day >= 24 && f.day <= 26) || f.day == 31));
}

}  // namespace denmark_detail

namespace denmark {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !denmark_detail::is_holiday(f);
}

}  // namespace denmark

Calendar Denmark::make() { return Calendar::from_impl(std::make_shared<const denmark::Impl>()); }

}  // namespace orvane
