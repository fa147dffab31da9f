#include "core/time/calendars/ukraine.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace ukraine_detail {

using namespace market_rules;

using M = Month;

// Labour Day is 1 and 2 May, and Monday 3 May (1 May on a Saturday); the law
// that made 25 December a holiday from 2017 dropped 2 May from 2018.
// Until 2021 Constitution Day, Independence Day, Defender of Ukraine Day and
// Western Christmas (from 2017) had Monday substitutes too. Martial law
// suspended the holidays in 2022; what the exchange did since is not known,
// so from 2022 the rules stay those the calendar had (without 25 December).
bool is_holiday(const DayFields& f) {
    const std::int32_t oem = orthodox_easter_monday(f.year);
    const std::int32_t y = f.year;
    const auto until_2021 = [&](std::int32_t dd, Month mm) {
        return y <= 2021 ? with_monday_substitute(f, dd, mm) : on(f, dd, mm);
    };
    return with_monday_substitute(f, 1, M::January) || with_monday_substitute(f, 7, M::January) ||
           with_monday_substitute(f, 8, M::March) || f.day_of_year == oem || on(f, 1, M::May) ||
           (on(f, 2, M::May) && (y <= 2017 || y >= 2022)) || (on(f, 3, M::May) && f.weekday == Weekday::Monday) ||
           with_monday_substitute(f, 9, M::May) || f.day_of_year == oem + 49 || until_2021(28, M::June) ||
           until_2021(24, M::August) || (y >= 2015 && until_2021(14, M::October)) ||
           (y >= 2017 && y <= 2021 && with_monday_substitute(f, 25, M::December));
}

}  // namespace ukraine_detail

namespace ukraine {

bool UseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !ukraine_detail::is_holiday(f);
}

}  // namespace ukraine

Calendar Ukraine::make() { return Calendar::from_impl(std::make_shared<const ukraine::UseImpl>()); }

}  // namespace orvane
