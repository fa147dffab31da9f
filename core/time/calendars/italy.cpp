#include "core/time/calendars/italy.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace italy_detail {

using namespace market_rules;

using M = Month;

// 17 March 2011, the 150th anniversary of unification, was a national
// holiday (decree-law 5/2011); the Borsa traded. Republic Day (2 June) is a
// holiday again from 2001 (law 336 of 2000); before, it was kept on the first
// Sunday of June.
bool is_settlement_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || on(f, 6, M::January) || f.day_of_year == em || on(f, 25, M::April) ||
           on(f, 1, M::May) || (on(f, 2, M::June) && f.year >= 2001) || on(f, 15, M::August) ||
           (on(f, 4, M::October) && f.year >= 2026) || on(f, 1, M::November) || on(f, 8, M::December) ||
           on(f, 25, M::December) || on(f, 26, M::December) || (on(f, 31, M::December) && f.year == 1999) ||
           (on(f, 17, M::March) && f.year == 2011);
}

bool is_exchange_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return on(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em || on(f, 1, M::May) ||
           on(f, 15, M::August) || (f.month == M::December && ((f.day >= 24 && f.day <= 26) || f.day == 31));
}

}  // namespace italy_detail

namespace italy {

bool SettlementImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !italy_detail::is_settlement_holiday(f);
}

bool ExchangeImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !italy_detail::is_exchange_holiday(f);
}

}  // namespace italy

Calendar Italy::make(italy::Market market) {
    switch (market) {
        case italy::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const italy::SettlementImpl>());
        case italy::Market::Exchange:
            return Calendar::from_impl(std::make_shared<const italy::ExchangeImpl>());
    }
    fatal("unknown Italy market");
}

}  // namespace orvane
