#include "core/time/calendars/croatia.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace croatia_detail {

using namespace market_rules;

using M = Month;

// The law of 2002 moved Statehood Day from 30 May to 25 June, made 8 October
// Independence Day and added Corpus Christi; the reform of 2020 moved
// Statehood Day back to 30 May, dropped 8 October and added Remembrance Day.
bool is_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const std::int32_t y = f.year;
    const bool from_2002_to_2019 = y >= 2002 && y <= 2019;
    return on(f, 1, M::January) || on(f, 6, M::January) || (f.day_of_year == em - 3 && y >= 2016) ||
           f.day_of_year == em || (f.day_of_year == em + 59 && y >= 2002) || on(f, 1, M::May) ||
           (on(f, 30, M::May) && !from_2002_to_2019) || on(f, 22, M::June) ||
           (on(f, 25, M::June) && from_2002_to_2019) || on(f, 5, M::August) || on(f, 15, M::August) ||
           (on(f, 8, M::October) && from_2002_to_2019) || on(f, 1, M::November) ||
           (on(f, 18, M::November) && y >= 2020) ||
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
