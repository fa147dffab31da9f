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
// are days off.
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

// The law on work under martial law (No. 2136-IX, in force from 24 March
// 2022) suspends the Labour Code's holidays and its next-working-day rule
// while martial law lasts: from that day holidays are working days. The
// calendar cannot know when martial law ends, so it keeps this to 2199.
constexpr std::int32_t MARTIAL_LAW_YEAR = 2022;
constexpr std::int32_t MARTIAL_LAW_FIRST_DAY_OF_YEAR = 31 + 28 + 24;  // 24 March 2022

bool under_martial_law(const DayFields& f) {
    return f.year > MARTIAL_LAW_YEAR || (f.year == MARTIAL_LAW_YEAR && f.day_of_year >= MARTIAL_LAW_FIRST_DAY_OF_YEAR);
}

// The holidays of the Labour Code as in force in each year, each with the
// next working day off when it falls on a weekend. Constitution Day from 1997
// (the Constitution was adopted on 28 June 1996), Defender of Ukraine Day from
// 2015; the law of November 2017 made 25 December a holiday from 2017 and
// dropped 2 May from 2018 (Labour Day became 1 May alone).
bool is_holiday(const DayFields& f) {
    if (under_martial_law(f)) return false;
    const std::int32_t y = f.year;
    return with_monday_substitute(f, 1, M::January) || with_monday_substitute(f, 7, M::January) ||
           with_monday_substitute(f, 8, M::March) || is_spring_day_off(f, y <= 2017) ||
           f.day_of_year == orthodox_easter_monday(y) + 49 || (y >= 1997 && with_monday_substitute(f, 28, M::June)) ||
           with_monday_substitute(f, 24, M::August) || (y >= 2015 && with_monday_substitute(f, 14, M::October)) ||
           (y >= 2017 && with_monday_substitute(f, 25, M::December));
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
