#include "core/time/calendars/north_macedonia.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "core/time/calendars/islamic_holidays.hpp"

namespace orvane {

namespace northmacedonia_detail {

using namespace market_rules;

using M = Month;

// The holidays that are days off for all citizens.
bool is_general_holiday(Date d, const DayFields& f) {
    const std::int32_t oem = orthodox_easter_monday(f.year);
    return on(f, 1, M::January) || on(f, 7, M::January) || f.day_of_year == oem || on(f, 1, M::May) ||
           on(f, 24, M::May) || on(f, 2, M::August) || on(f, 8, M::September) || on(f, 11, M::October) ||
           on(f, 23, M::October) || on(f, 8, M::December) || islamicholidays::moon_sighting::is_eid_al_fitr(d);
}

// The exchange also closes on Eid al-Adha, a day off for Muslim citizens.
bool is_dated_holiday(Date d, const DayFields& f) {
    return is_general_holiday(d, f) || islamicholidays::moon_sighting::is_eid_al_adha(d);
}

// The law on holidays: a holiday on a Sunday makes the next working day a
// day off. d is that day when the days before it back to a Sunday holiday
// are all weekday holidays (at most a few steps).
bool is_sunday_substitute(Date d) {
    for (Date k = d; k.serial_number() > Date::MIN_SERIAL;) {
        k -= 1;
        const DayFields g = day_fields(k);
        if (g.weekday == Weekday::Sunday) return is_general_holiday(k, g);
        if (g.weekday == Weekday::Saturday || !is_dated_holiday(k, g)) return false;
    }
    return false;
}

bool is_holiday(Date d, const DayFields& f) { return is_dated_holiday(d, f) || is_sunday_substitute(d); }

}  // namespace northmacedonia_detail

namespace northmacedonia {

bool MseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    // The year first: beyond the Eid tables there is no answer, weekends included.
    require_tabulated_year(f.year, NorthMacedonia::LAST_TABULATED_YEAR,
                           "North Macedonia Islamic (Eid) holidays are tabulated only through {}; year {} is beyond "
                           "the supported horizon");
    return !is_weekend(f.weekday) && !northmacedonia_detail::is_holiday(d, f);
}

}  // namespace northmacedonia

Calendar NorthMacedonia::make() { return Calendar::from_impl(std::make_shared<const northmacedonia::MseImpl>()); }

}  // namespace orvane
