#include "core/time/calendars/ukraine.hpp"

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace ukraine_detail {

using namespace market_rules;

using M = Month;

// Easter, 1 May, 2 May (when it is a holiday) and 9 May as days off: the
// Labour Code gives a holiday on a weekend the next working day, and when two
// holidays take one day (Easter on 1 May, a Saturday 1 May before Easter
// Sunday) the second moves on to the day after; so 3 May 2016 and 4 May 2021
// are days off. From 2022 (martial law) the calendar keeps its earlier rules.
bool is_spring_day_off(const DayFields& f, bool second_of_may) {
    if (f.month != M::April && f.month != M::May) return false;
    const std::int32_t may1 = f.day_of_year - f.day + 1 + (f.month == M::April ? 30 : 0);
    std::int32_t holidays[4] = {orthodox_easter_monday(f.year) - 1, may1, second_of_may ? may1 + 1 : may1, may1 + 8};
    std::sort(std::begin(holidays), std::end(holidays));
    // days of the week counted from Sunday = 0, from f's own
    const auto weekend = [&f](std::int32_t doy) {
        const std::int32_t w = ((static_cast<std::int32_t>(f.weekday) - 1 + doy - f.day_of_year) % 7 + 7) % 7;
        return w == 0 || w == 6;
    };
    const auto is_weekday_holiday = [&](std::int32_t doy) {
        return !weekend(doy) && std::find(std::begin(holidays), std::end(holidays), doy) != std::end(holidays);
    };
    std::int32_t off[4];
    std::int32_t n = 0;
    const auto taken = [&](std::int32_t doy) { return std::find(off, off + n, doy) != off + n; };
    for (std::int32_t i = 0; i < 4; ++i) {
        if (i > 0 && holidays[i] == holidays[i - 1]) continue;
        std::int32_t d = holidays[i];
        if (weekend(d) || taken(d))
            for (++d; weekend(d) || taken(d) || is_weekday_holiday(d);) ++d;
        off[n++] = d;
    }
    return taken(f.day_of_year);
}

// Labour Day is 1 and 2 May, with the days off above; the law
// that made 25 December a holiday from 2017 dropped 2 May from 2018.
// Until 2021 Constitution Day, Independence Day, Defender of Ukraine Day and
// Western Christmas (from 2017) had Monday substitutes too. Martial law
// suspended the holidays in 2022; what the exchange did since is not known,
// so from 2022 the rules stay those the calendar had (without 25 December).
bool is_holiday(const DayFields& f) {
    const std::int32_t oem = orthodox_easter_monday(f.year);
    const std::int32_t y = f.year;
    const bool spring_since_2022 = f.day_of_year == oem || on(f, 1, M::May) || on(f, 2, M::May) ||
                                   (on(f, 3, M::May) && f.weekday == Weekday::Monday) ||
                                   with_monday_substitute(f, 9, M::May);
    const auto until_2021 = [&](std::int32_t dd, Month mm) {
        return y <= 2021 ? with_monday_substitute(f, dd, mm) : on(f, dd, mm);
    };
    const bool spring = y <= 2021 ? is_spring_day_off(f, y <= 2017) : spring_since_2022;
    return with_monday_substitute(f, 1, M::January) || with_monday_substitute(f, 7, M::January) ||
           with_monday_substitute(f, 8, M::March) || spring || f.day_of_year == oem + 49 ||
           until_2021(28, M::June) || until_2021(24, M::August) || (y >= 2015 && until_2021(14, M::October)) ||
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
