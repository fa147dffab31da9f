/*
 * Provides Romania's public-holiday calendar and the stock exchange calendar layered on it. The
 * exchange asks the public rules first and then looks the day up in its own short list of dated
 * closings, so a change to the public rules reaches both markets. Holidays on a weekend are not
 * moved.
 */
#include "core/time/calendars/romania.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace romania_detail {

using namespace market_rules;

using M = Month;

constexpr DatedHolidays EXCHANGE_CLOSINGS(std::array<HolidayDate, 2>{{
    {24, 12, 2014},
    {31, 12, 2014},
}});

// Each holiday counts from the year the law made it one.
bool is_public_holiday(const DayFields& f) {
    const std::int32_t oem = orthodox_easter_monday(f.year);
    const std::int32_t y = f.year;
    // Offsets from Orthodox Easter Monday: -3 is Good Friday, +49 Whit Monday. In 2018 Easter
    // Monday is day 99, giving 6 April and 28 May.
    return on(f, 1, M::January) || on(f, 2, M::January) ||
           (y >= 2024 && (on(f, 6, M::January) || on(f, 7, M::January))) ||
           (on(f, 24, M::January) && y >= 2017) || (f.day_of_year == oem - 3 && y >= 2018) || f.day_of_year == oem ||
           on(f, 1, M::May) || (on(f, 1, M::June) && y >= 2017) || (f.day_of_year == oem + 49 && y >= 2008) ||
           (on(f, 15, M::August) && y >= 2009) || (on(f, 30, M::November) && y >= 2012) || on(f, 1, M::December) ||
           on(f, 25, M::December) || on(f, 26, M::December);
}

}  // namespace romania_detail

namespace romania {

bool public_is_business_day(Date d) {
    const DayFields f = day_fields(d);
    return !market_rules::is_saturday_or_sunday(f.weekday) && !romania_detail::is_public_holiday(f);
}

bool BvbImpl::is_business_day(Date d) const {
    if (!public_is_business_day(d)) return false;
    const DayFields f = day_fields(d);
    return !romania_detail::EXCHANGE_CLOSINGS.contains(f.year, f.day_of_year);
}

}  // namespace romania

Calendar Romania::make(romania::Market market) {
    switch (market) {
        case romania::Market::Public:
            return Calendar::from_impl(std::make_shared<const romania::PublicImpl>());
        case romania::Market::Bvb:
            return Calendar::from_impl(std::make_shared<const romania::BvbImpl>());
    }
    // Reached only by a value outside the enum, since both cases return.
    fatal("unknown Romania market");
}

}  // namespace orvane
