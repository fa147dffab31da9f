#include "core/time/calendars/canada.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace canada_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// A holiday on dd mm, observed on the Monday after when it falls on a weekend.
// That Monday may fall in the next month (30 September).
bool observed_monday_after(const DayFields& f, std::int32_t dd, Month mm) {
    if (on(f, dd, mm)) return true;
    if (f.weekday != W::Monday) return false;
    const std::int32_t after_sunday = dd + 1, after_saturday = dd + 2;
    if (f.month == mm) return f.day == after_sunday || f.day == after_saturday;
    const std::int32_t length = Date::month_length(mm, f.year);
    const auto next = static_cast<Month>(static_cast<std::int32_t>(mm) % 12 + 1);
    return f.month == next && (f.day == after_sunday - length || f.day == after_saturday - length);
}

// Holidays shared by settlement and the Toronto stock exchange.
bool common_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return observed_monday_after(f, 1, M::January) || (f.year >= 2008 && monday_between(f, 15, 21, M::February)) ||
           f.day_of_year == em - 3 || monday_between(f, 18, 24, M::May) || observed_monday_after(f, 1, M::July) ||
           monday_between(f, 1, 7, M::August) || monday_between(f, 1, 7, M::September) ||
           monday_between(f, 8, 14, M::October) || on(f, 25, M::December) || on(f, 26, M::December) ||
           ((on(f, 27, M::December) || on(f, 28, M::December)) &&
            (f.weekday == W::Monday || f.weekday == W::Tuesday));
}

bool settlement_holiday(const DayFields& f) {
    return common_holiday(f) || (f.year >= 2021 && observed_monday_after(f, 30, M::September)) ||
           observed_monday_after(f, 11, M::November);
}

}  // namespace canada_detail

namespace canada {

bool SettlementImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !canada_detail::settlement_holiday(f);
}

bool TsxImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !canada_detail::common_holiday(f);
}

}  // namespace canada

Calendar Canada::make(canada::Market market) {
    switch (market) {
        case canada::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const canada::SettlementImpl>());
        case canada::Market::Tsx:
            return Calendar::from_impl(std::make_shared<const canada::TsxImpl>());
    }
    fatal("unknown Canada market");
}

}  // namespace orvane
