#include "core/time/calendars/austria.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace austria_detail {

using namespace market_rules;

using M = Month;

// National Day from 1967; Republic Day of the first republic, 1919 to 1934.
bool is_national_holiday(const DayFields& f) {
    return (on(f, 26, M::October) && f.year >= 1967) ||
           (on(f, 12, M::November) && f.year >= 1919 && f.year <= 1934);
}

bool is_settlement_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || on(f, 6, M::January) || f.day_of_year == em || on(f, 1, M::May) ||
           f.day_of_year == em + 38 || f.day_of_year == em + 49 || f.day_of_year == em + 59 ||
           on(f, 15, M::August) || is_national_holiday(f) || on(f, 1, M::November) || on(f, 8, M::December) ||
           on(f, 25, M::December) || on(f, 26, M::December);
}

bool is_exchange_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em || on(f, 1, M::May) ||
           f.day_of_year == em + 49 || is_national_holiday(f) ||
           (f.month == M::December && ((f.day >= 24 && f.day <= 26) || f.day == 31));
}

}  // namespace austria_detail

namespace austria {

bool SettlementImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !austria_detail::is_settlement_holiday(f);
}

bool ExchangeImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !austria_detail::is_exchange_holiday(f);
}

}  // namespace austria

Calendar Austria::make(austria::Market market) {
    switch (market) {
        case austria::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const austria::SettlementImpl>());
        case austria::Market::Exchange:
            return Calendar::from_impl(std::make_shared<const austria::ExchangeImpl>());
    }
    fatal("unknown Austria market");
}

}  // namespace orvane
