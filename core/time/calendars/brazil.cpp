#include "core/time/calendars/brazil.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace brazil_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// Holidays of both markets: the national holidays and the movable feasts.
bool national_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const std::int32_t n = f.day_of_year;
    return on(f, 1, M::January) || n == em - 49 || n == em - 48 || n == em - 3 || on(f, 21, M::April) ||
           on(f, 1, M::May) || n == em + 59 || on(f, 7, M::September) || on(f, 12, M::October) ||
           on(f, 2, M::November) || on(f, 15, M::November) || on(f, 25, M::December);
}

bool settlement_holiday(const DayFields& f) {
    return national_holiday(f) || (f.year >= 2024 && on(f, 20, M::November));
}

bool exchange_holiday(const DayFields& f) {
    const bool last_weekday_of_year =
        on(f, 31, M::December) ||
        ((on(f, 29, M::December) || on(f, 30, M::December)) && f.weekday == W::Friday);
    return national_holiday(f) || (f.year <= 2021 && (on(f, 25, M::January) || on(f, 9, M::July))) ||
           (f.year >= 2007 && f.year != 2022 && f.year != 2023 && on(f, 20, M::November)) ||
           on(f, 24, M::December) || last_weekday_of_year;
}

}  // namespace brazil_detail

namespace brazil {

bool SettlementImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !brazil_detail::settlement_holiday(f);
}

bool ExchangeImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !brazil_detail::exchange_holiday(f);
}

}  // namespace brazil

Calendar Brazil::make(brazil::Market market) {
    switch (market) {
        case brazil::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const brazil::SettlementImpl>());
        case brazil::Market::Exchange:
            return Calendar::from_impl(std::make_shared<const brazil::ExchangeImpl>());
    }
    fatal("unknown Brazil market");
}

}  // namespace orvane
