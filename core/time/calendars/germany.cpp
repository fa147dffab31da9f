#include "core/time/calendars/germany.hpp"

#include <memory>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace germany_detail {

using namespace market_rules;

using M = Month;

// The closings every German market shares: New Year's Day, Good Friday,
// Easter Monday, Labour Day and 24 to 26 December.
bool is_common_holiday(const DayFields& f, std::int32_t em) {
    return on(f, 1, M::January) || f.day_of_year == em - 3 || f.day_of_year == em || on(f, 1, M::May) ||
           (f.month == M::December && f.day >= 24 && f.day <= 26);
}

// Reformation Day was a public holiday in every state for its 500th
// anniversary, 31 October 2017; the exchanges traded.
bool is_settlement_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return is_common_holiday(f, em) || f.day_of_year == em + 38 || f.day_of_year == em + 49 ||
           f.day_of_year == em + 59 || on(f, 3, M::October) || (f.year == 2017 && on(f, 31, M::October));
}

// The Frankfurt exchange and Xetra do not trade on New Year's Eve (the DAX
// base of 1000 is the close of 30 December 1987): the year's last trading day
// is the weekday before 31 December.
bool is_exchange_holiday(const DayFields& f) {
    return is_common_holiday(f, easter_monday(f.year)) || on(f, 31, M::December);
}

bool is_eurex_holiday(const DayFields& f) {
    return is_common_holiday(f, easter_monday(f.year)) || on(f, 31, M::December);
}

bool is_euwax_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    return is_common_holiday(f, em) || f.day_of_year == em + 49;
}

template <bool (*IsHoliday)(const DayFields&)>
bool business_day(Date d) {
    const DayFields f = day_fields(d);
    return !is_saturday_or_sunday(f.weekday) && !IsHoliday(f);
}

}  // namespace germany_detail

namespace germany {

bool SettlementImpl::is_business_day(Date d) const {
    return germany_detail::business_day<germany_detail::is_settlement_holiday>(d);
}

bool FrankfurtStockExchangeImpl::is_business_day(Date d) const {
    return germany_detail::business_day<germany_detail::is_exchange_holiday>(d);
}

bool XetraImpl::is_business_day(Date d) const {
    return germany_detail::business_day<germany_detail::is_exchange_holiday>(d);
}

bool EurexImpl::is_business_day(Date d) const {
    return germany_detail::business_day<germany_detail::is_eurex_holiday>(d);
}

bool EuwaxImpl::is_business_day(Date d) const {
    return germany_detail::business_day<germany_detail::is_euwax_holiday>(d);
}

}  // namespace germany

Calendar Germany::make(germany::Market market) {
    switch (market) {
        case germany::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const germany::SettlementImpl>());
        case germany::Market::FrankfurtStockExchange:
            return Calendar::from_impl(std::make_shared<const germany::FrankfurtStockExchangeImpl>());
        case germany::Market::Xetra:
            return Calendar::from_impl(std::make_shared<const germany::XetraImpl>());
        case germany::Market::Eurex:
            return Calendar::from_impl(std::make_shared<const germany::EurexImpl>());
        case germany::Market::Euwax:
            return Calendar::from_impl(std::make_shared<const germany::EuwaxImpl>());
    }
    fatal("unknown Germany market");
}

}  // namespace orvane
