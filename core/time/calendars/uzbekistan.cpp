/*
 * Answers business days for the Uzbek calendar from fixed dates and shared Eid lookups. A date's
 * year is checked against the end of the tables first, then the weekend and the holidays are
 * tested. The holiday rule takes both the split fields, for the fixed dates, and the Date itself,
 * for the Eids.
 */
#include "core/time/calendars/uzbekistan.hpp"

#include <memory>

#include "core/time/calendars/holiday_rules.hpp"
#include "core/time/calendars/islamic_holidays.hpp"

namespace orvane {

namespace uzbekistan_detail {

using namespace market_rules;

using M = Month;

// Fixed dates without substitutes; the Eids only from 2026, where the
// moon-sighting tables start.
bool uzbekistan_holiday(const DayFields& f, Date d) {
    return on(f, 1, M::January) || on(f, 8, M::March) || on(f, 21, M::March) || on(f, 9, M::May) ||
           on(f, 1, M::September) || on(f, 1, M::October) || on(f, 8, M::December) ||
           islamicholidays::moon_sighting::is_eid_al_fitr(d) || islamicholidays::moon_sighting::is_eid_al_adha(d);
}

}  // namespace uzbekistan_detail

namespace uzbekistan {

bool Impl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    // Runs before the weekend test, so even a Saturday in 2041 is refused rather than answered.
    require_tabulated_year(
        f.year, Uzbekistan::LAST_TABULATED_YEAR,
        "Uzbekistan Islamic (Eid) holidays are tabulated only through {}; year {} is beyond the supported horizon");
    return !is_weekend(f.weekday) && !uzbekistan_detail::uzbekistan_holiday(f, d);
}

}  // namespace uzbekistan

Calendar Uzbekistan::make() { return Calendar::from_impl(std::make_shared<const uzbekistan::Impl>()); }

}  // namespace orvane
