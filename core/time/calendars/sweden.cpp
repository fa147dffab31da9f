/*
 * Decides whether a date is a Swedish business day by splitting it into fields, ruling out
 * weekends, then testing fixed dates and offsets from Easter Monday.
 */
#include "core/time/calendars/sweden.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace sweden_detail {

using namespace market_rules;

using M = Month;

// Whit Monday gave way to National Day (6 June) in 2005.
bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // Offsets are in days of the year: in 2024 Easter Monday is 92, so Good Friday is 89 and
    // Ascension Day 130. The seven dates 19 to 25 June hold exactly one Friday, Midsummer Eve.
    return on(f, 1, M::January) || on(f, 6, M::January) || f.day_of_year == em - 3 || f.day_of_year == em ||
           on(f, 1, M::May) || f.day_of_year == em + 38 || (f.day_of_year == em + 49 && f.year <= 2004) ||
           (on(f, 6, M::June) && f.year >= 2005) || weekday_between(f, Weekday::Friday, 19, 25, M::June) ||
           (f.month == M::December && ((f.day >= 24 && f.day <= 26) || f.day == 31));
}

}  // namespace sweden_detail

namespace sweden {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !sweden_detail::is_holiday(f);
}

}  // namespace sweden

Calendar Sweden::make() { return Calendar::from_impl(std::make_shared<const sweden::Impl>()); }

}  // namespace orvane
