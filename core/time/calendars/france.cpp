/*
 * Keeps two French holiday rules, one for settlement and one for the Paris exchange. France::make
 * picks the implementation by market, and its is_business_day rejects weekends before asking its
 * own rule. Neither rule builds on the other, so a change to a shared holiday has to be made in
 * both.
 */
#include "core/time/calendars/france.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace france_detail {

using namespace market_rules;

using M = Month;

// Ascension and Whit Monday move with Easter; 8 May is Victory Day.
bool is_settlement_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // Good Friday is not listed, so settlement runs on it. In 2025 em is 111, which puts Whit
    // Monday on day 160, 9 June.
    return on(f, 1, M::January) || f.day_of_year == em || f.day_of_year == em + 38 || f.day_of_year == em + 49 ||
           on(f, 1, M::May) || on(f, 8, M::May) || on(f, 14, M::July) || on(f, 15, M::August) ||
           on(f, 1, M::November) || on(f, 11, M::November) || on(f, 25, M::December);
}

// Euronext trades on 24 and 31 December with an early close from 2002; the
// closings of the years before are kept.
bool is_exchange_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    // Ascension and Whit Monday are absent, so the exchange trades on them while settlement is
    // closed.
    return on(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em || on(f, 1, M::May) ||
           on(f, 25, M::December) || on(f, 26, M::December) ||
           (f.year < 2002 && (on(f, 24, M::December) || on(f, 31, M::December)));
}

}  // namespace france_detail

namespace france {

bool SettlementImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !france_detail::is_settlement_holiday(f);
}

bool ExchangeImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !france_detail::is_exchange_holiday(f);
}

}  // namespace france

Calendar France::make(france::Market market) {
    switch (market) {
        case france::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const france::SettlementImpl>());
        case france::Market::Exchange:
            return Calendar::from_impl(std::make_shared<const france::ExchangeImpl>());
    }
    // Reached only when market holds a value outside the enumerators, such as a cast from 2.
    fatal("unknown France market");
}

}  // namespace orvane
