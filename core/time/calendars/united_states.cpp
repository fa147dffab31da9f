/*
 * Answers, for each US market, whether a date is a business day. The date is split into DayFields,
 * weekends are ruled out, and a holiday predicate then ORs small rules such as is_memorial_day
 * with the market's own dated closings, if it has them. Settlement and Libor impact share
 * settlement_holiday, and the bond market and SOFR share government_bond_holiday, so an edit to
 * either moves two calendars. The rules keep no mutable state.
 */
#include "core/time/calendars/united_states.hpp"

#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace unitedstates_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// Rows read day, month, year: {9, 4, 1968} is 9 April. The array size must follow the row count,
// since a surplus row fails to compile but a missing one leaves a value-initialised entry.
constexpr DatedHolidays NYSE_SPECIAL_CLOSINGS(std::array<HolidayDate, 26>{{
    {24, 12, 1954}, {24, 12, 1956}, {26, 12, 1958}, {29, 5, 1961}, {25, 11, 1963}, {24, 12, 1965},
    {9, 4, 1968},   {5, 7, 1968},   {10, 2, 1969},  {31, 3, 1969}, {21, 7, 1969},  {28, 12, 1972},
    {25, 1, 1973},  {14, 7, 1977},  {27, 9, 1985},  {27, 4, 1994}, {11, 9, 2001},  {12, 9, 2001},
    {13, 9, 2001},  {14, 9, 2001},  {11, 6, 2004},  {2, 1, 2007},  {29, 10, 2012}, {30, 10, 2012},
    {5, 12, 2018},  {9, 1, 2025},
}});

// The bond market closed on 30 October 2012 but not on the 29th, so this list can't be replaced by
// the NYSE one.
constexpr DatedHolidays GOVERNMENT_BOND_SPECIAL_CLOSINGS(std::array<HolidayDate, 3>{{
    {11, 6, 2004},
    {30, 10, 2012},
    {5, 12, 2018},
}});

// Counts back from Easter Monday in days of the year: in 2024 that is 1 April, day 92, so Good
// Friday is day 89, 29 March.
bool is_good_friday(const DayFields& f) { return f.day_of_year == easter_monday(f.year) - 3; }

// Third Monday of January, from the year the holiday was first observed.
bool is_martin_luther_king(const DayFields& f, std::int32_t first_year) {
    // A third Monday can only fall on the 15th to the 21st. The NYSE passes 1998 as first_year,
    // the other callers 1983.
    return f.year >= first_year && monday_between(f, 15, 21, M::January);
}

// 22 February until 1970, the third Monday of February since.
bool is_washington_birthday(const DayFields& f) {
    // In 1970 the 22nd was a Sunday, so Monday the 23rd is the day off; in 1971 the second rule
    // gives Monday the 15th.
    return f.year <= 1970 ? observed_fri_mon(f, 22, M::February) : monday_between(f, 15, 21, M::February);
}

// 30 May until 1970, the last Monday of May since.
bool is_memorial_day(const DayFields& f) {
    return f.year <= 1970 ? observed_fri_mon(f, 30, M::May) : monday_between(f, 25, 31, M::May);
}

bool is_labor_day(const DayFields& f) { return monday_between(f, 1, 7, M::September); }

// The second Monday of October; before 1971 the rule gives no holiday at all.
bool is_columbus_day(const DayFields& f) { return f.year >= 1971 && monday_between(f, 8, 14, M::October); }

// The fourth Thursday, which is not always the last: November 2023 has a fifth on the 30th, but
// the holiday is the 23rd.
bool is_thanksgiving(const DayFields& f) { return weekday_between(f, W::Thursday, 22, 28, M::November); }

// Veterans Day moved to the fourth Monday of October from 1971 to 1977.
bool is_veterans_day(const DayFields& f, bool friday_before) {
    if (f.year >= 1971 && f.year <= 1977) return monday_between(f, 22, 28, M::October);
    // friday_before matters only when the 11th is a Saturday. On Friday 10 November 2023
    // settlement, which passes true, is closed, while the bond market and the Federal Reserve are
    // open.
    return friday_before ? observed_fri_mon(f, 11, M::November) : observed_mon(f, 11, M::November);
}

// 1 January, or Monday 2 January when it is a Sunday.
bool is_new_years_day(const DayFields& f) {
    return on(f, 1, M::January) || (on(f, 2, M::January) && f.weekday == W::Monday);
}

bool settlement_holiday(const DayFields& f) {
    // 31 December is a Friday exactly when the next 1 January is a Saturday, a case
    // is_new_years_day leaves out. So 31 December 2021 closes settlement but not the bond market.
    return is_new_years_day(f) || (on(f, 31, M::December) && f.weekday == W::Friday) ||
           is_martin_luther_king(f, 1983) || is_washington_birthday(f) || is_memorial_day(f) ||
           (f.year >= 2022 && observed_fri_mon(f, 19, M::June)) || observed_fri_mon(f, 4, M::July) ||
           is_labor_day(f) || is_columbus_day(f) || is_veterans_day(f, true) || is_thanksgiving(f) ||
           observed_fri_mon(f, 25, M::December);
}

// Good Friday from 1996 is a trading day when it falls on 1 to 7 April (the
// day the monthly employment report comes out).
bool government_bond_holiday(const DayFields& f) {
    // Under the Good Friday exception 2 April 2021 is a trading day, while 29 March 2024 is a
    // holiday.
    return is_new_years_day(f) || is_martin_luther_king(f, 1983) || is_washington_birthday(f) ||
           (is_good_friday(f) && (f.year <= 1995 || !(f.month == M::April && f.day <= 7))) || is_memorial_day(f) ||
           (f.year >= 2022 && observed_fri_mon(f, 19, M::June)) || observed_fri_mon(f, 4, M::July) ||
           is_labor_day(f) || is_columbus_day(f) || is_veterans_day(f, false) || is_thanksgiving(f) ||
           observed_fri_mon(f, 25, M::December) || GOVERNMENT_BOND_SPECIAL_CLOSINGS.contains(f.year, f.day_of_year);
}

// Unlike the bond rules, these have no Columbus or Veterans Day, and Good Friday closes in every
// year. Election day closes yearly to 1968, then only in 1972, 1976 and 1980. In the leap year
// 1968 day 163 is Tuesday 11 June, so the first Wednesday caught is the 12th; the rule ends with
// that year.
bool nyse_holiday(const DayFields& f) {
    // Election day is the Tuesday after the first Monday of November (2 to 8
    // November); a Tuesday on the 1st is never one.
    const bool election_day = weekday_between(f, W::Tuesday, 2, 8, M::November) &&
                              (f.year <= 1968 || (f.year <= 1980 && f.year % 4 == 0));
    // The paperwork crisis: closed every Wednesday from 12 June 1968.
    const bool paperwork = f.year == 1968 && f.day_of_year >= 163 && f.weekday == W::Wednesday;
    return is_new_years_day(f) || is_martin_luther_king(f, 1998) || is_washington_birthday(f) ||
           is_good_friday(f) || is_memorial_day(f) || (f.year >= 2022 && observed_fri_mon(f, 19, M::June)) ||
           observed_fri_mon(f, 4, M::July) || is_labor_day(f) || is_thanksgiving(f) ||
           observed_fri_mon(f, 25, M::December) || election_day || paperwork ||
           NYSE_SPECIAL_CLOSINGS.contains(f.year, f.day_of_year);
}

// Only a Sunday holiday moves, to Monday: with 4 July 2020 on a Saturday, Friday the 3rd stays a
// business day.
bool nerc_holiday(const DayFields& f) {
    return observed_mon(f, 1, M::January) || is_memorial_day(f) || observed_mon(f, 4, M::July) ||
           is_labor_day(f) || is_thanksgiving(f) || observed_mon(f, 25, M::December);
}

// Saturday holidays bring no Friday off, except for Washington's Birthday and Memorial Day up to
// 1970, whose shared rules still move them. Christmas 2021 was a Saturday: the 24th is open here
// but closed for settlement.
bool federal_reserve_holiday(const DayFields& f) {
    return observed_mon(f, 1, M::January) || is_martin_luther_king(f, 1983) || is_washington_birthday(f) ||
           is_memorial_day(f) || (f.year >= 2022 && observed_mon(f, 19, M::June)) || observed_mon(f, 4, M::July) ||
           is_labor_day(f) || is_columbus_day(f) || is_veterans_day(f, false) || is_thanksgiving(f) ||
           observed_mon(f, 25, M::December);
}

}  // namespace unitedstates_detail

namespace unitedstates {

bool settlement_is_business_day(Date d) {
    const DayFields f = day_fields(d);
    return !market_rules::is_saturday_or_sunday(f.weekday) && !unitedstates_detail::settlement_holiday(f);
}

bool government_bond_is_business_day(Date d) {
    const DayFields f = day_fields(d);
    return !market_rules::is_saturday_or_sunday(f.weekday) && !unitedstates_detail::government_bond_holiday(f);
}

bool NyseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !unitedstates_detail::nyse_holiday(f);
}

bool NercImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !unitedstates_detail::nerc_holiday(f);
}

bool LiborImpactImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    // This must come before the settlement test, which would close both days. 3 July on a Friday
    // means the 4th is a Saturday, as in 2015; 5 July on a Monday means it is a Sunday, as in
    // 2021. Both are weekdays, so skipping the weekend test is harmless.
    if (f.year >= 2015 && ((market_rules::on(f, 3, Month::July) && f.weekday == Weekday::Friday) ||
                           (market_rules::on(f, 5, Month::July) && f.weekday == Weekday::Monday)))
        return true;
    return !is_weekend(f.weekday) && !unitedstates_detail::settlement_holiday(f);
}

bool FederalReserveImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !unitedstates_detail::federal_reserve_holiday(f);
}

bool SofrImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    // The separate Good Friday test is needed because government_bond_holiday lets an early April
    // one trade, such as 2 April 2021.
    return !is_weekend(f.weekday) && !unitedstates_detail::is_good_friday(f) &&
           !unitedstates_detail::government_bond_holiday(f);
}

}  // namespace unitedstates

Calendar UnitedStates::make(unitedstates::Market market) {
    using namespace unitedstates;
    switch (market) {
        case Market::Settlement:
            return Calendar::from_impl(std::make_shared<const SettlementImpl>());
        case Market::Nyse:
            return Calendar::from_impl(std::make_shared<const NyseImpl>());
        case Market::GovernmentBond:
            return Calendar::from_impl(std::make_shared<const GovernmentBondImpl>());
        case Market::Nerc:
            return Calendar::from_impl(std::make_shared<const NercImpl>());
        case Market::LiborImpact:
            return Calendar::from_impl(std::make_shared<const LiborImpactImpl>());
        case Market::FederalReserve:
            return Calendar::from_impl(std::make_shared<const FederalReserveImpl>());
        case Market::Sofr:
            return Calendar::from_impl(std::make_shared<const SofrImpl>());
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a new market
    // needs its own case or it ends here.
    fatal("unknown UnitedStates market");
}

}  // namespace orvane
