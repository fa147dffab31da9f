#include "core/time/calendars/poland.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace poland_detail {

using namespace market_rules;

using M = Month;

constexpr std::int32_t FIRST_GOOD_FRIDAY_YEAR = 2010;

// 12 November 2018 was a public holiday by the act of 2018 for the centenary
// of independence.
bool is_settlement_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || (on(f, 6, M::January) && f.year >= 2011) || f.day_of_year == em ||
           on(f, 1, M::May) || on(f, 3, M::May) || f.day_of_year == em + 59 || on(f, 15, M::August) ||
           on(f, 1, M::November) || on(f, 11, M::November) || (f.year == 2018 && on(f, 12, M::November)) ||
           (on(f, 24, M::December) && f.year >= 2025) || on(f, 25, M::December) || on(f, 26, M::December);
}

}  // namespace poland_detail

namespace poland {

bool settlement_is_business_day(Date d) {
    const DayFields f = day_fields(d);
    return !market_rules::is_saturday_or_sunday(f.weekday) && !poland_detail::is_settlement_holiday(f);
}

// The exchange also closes on 24 and 31 December, and on Good Friday (from
// 2010; earlier years are not known to this calendar).
bool WseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    if (f.month == Month::December && (f.day == 24 || f.day == 31)) return false;
    if (f.year >= poland_detail::FIRST_GOOD_FRIDAY_YEAR && f.day_of_year == easter_monday(f.year) - 3) return false;
    return settlement_is_business_day(d);
}

}  // namespace poland

Calendar Poland::make(poland::Market market) {
    switch (market) {
        case poland::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const poland::SettlementImpl>());
        case poland::Market::Wse:
            return Calendar::from_impl(std::make_shared<const poland::WseImpl>());
    }
    fatal("unknown Poland market");
}

}  // namespace orvane
