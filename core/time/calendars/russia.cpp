#include "core/time/calendars/russia.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace russia_detail {

using namespace market_rules;

using M = Month;

// The transfers of days off decreed for each year (the government's decree on
// the transfer of days off): a weekday given off in place of a weekend day,
// either a Saturday or Sunday worked instead (a bridge day) or, from 2013, a
// New Year holiday or another holiday on a weekend moved to another date.
// The weekend day stays a weekend day here.
using russia::DecreedDayOff;

constexpr std::array DECREED_DAYS_OFF = std::to_array<DecreedDayOff>({
    {{8, 5, 2000}, {6, 5, 2000}}, {{6, 11, 2000}, {4, 11, 2000}}, {{11, 12, 2000}, {9, 12, 2000}},
    {{9, 3, 2001}, {11, 3, 2001}}, {{30, 4, 2001}, {28, 4, 2001}}, {{11, 6, 2001}, {9, 6, 2001}},
    {{31, 12, 2001}, {29, 12, 2001}},
    {{3, 5, 2002}, {27, 4, 2002}}, {{10, 5, 2002}, {18, 5, 2002}}, {{8, 11, 2002}, {10, 11, 2002}},
    {{13, 12, 2002}, {15, 12, 2002}},
    {{3, 1, 2003}, {4, 1, 2003}}, {{6, 1, 2003}, {5, 1, 2003}}, {{13, 6, 2003}, {21, 6, 2003}},
    {{7, 3, 2005}, {5, 3, 2005}}, {{10, 5, 2005}, {14, 5, 2005}},
    {{24, 2, 2006}, {26, 2, 2006}}, {{8, 5, 2006}, {6, 5, 2006}},
    {{30, 4, 2007}, {28, 4, 2007}}, {{11, 6, 2007}, {9, 6, 2007}}, {{31, 12, 2007}, {29, 12, 2007}},
    {{2, 5, 2008}, {4, 5, 2008}}, {{13, 6, 2008}, {7, 6, 2008}}, {{3, 11, 2008}, {1, 11, 2008}},
    {{9, 1, 2009}, {11, 1, 2009}},
    {{22, 2, 2010}, {27, 2, 2010}}, {{5, 11, 2010}, {13, 11, 2010}},
    {{7, 3, 2011}, {5, 3, 2011}},
    {{9, 3, 2012}, {11, 3, 2012}}, {{30, 4, 2012}, {28, 4, 2012}}, {{7, 5, 2012}, {5, 5, 2012}},
    {{8, 5, 2012}, {12, 5, 2012}}, {{11, 6, 2012}, {9, 6, 2012}}, {{31, 12, 2012}, {29, 12, 2012}},
    {{2, 5, 2013}, {5, 1, 2013}}, {{3, 5, 2013}, {6, 1, 2013}}, {{10, 5, 2013}, {23, 2, 2013}},
    {{2, 5, 2014}, {4, 1, 2014}}, {{13, 6, 2014}, {5, 1, 2014}}, {{3, 11, 2014}, {1, 11, 2014}},
    {{9, 1, 2015}, {3, 1, 2015}}, {{4, 5, 2015}, {4, 1, 2015}},
    {{22, 2, 2016}, {20, 2, 2016}}, {{7, 3, 2016}, {3, 1, 2016}}, {{3, 5, 2016}, {2, 1, 2016}},
    {{24, 2, 2017}, {1, 1, 2017}}, {{8, 5, 2017}, {7, 1, 2017}},
    {{9, 3, 2018}, {6, 1, 2018}}, {{30, 4, 2018}, {28, 4, 2018}}, {{2, 5, 2018}, {7, 1, 2018}},
    {{11, 6, 2018}, {9, 6, 2018}}, {{31, 12, 2018}, {29, 12, 2018}},
    {{2, 5, 2019}, {5, 1, 2019}}, {{3, 5, 2019}, {6, 1, 2019}}, {{10, 5, 2019}, {23, 2, 2019}},
    {{4, 5, 2020}, {4, 1, 2020}}, {{5, 5, 2020}, {5, 1, 2020}},
    {{22, 2, 2021}, {20, 2, 2021}}, {{5, 11, 2021}, {2, 1, 2021}}, {{31, 12, 2021}, {3, 1, 2021}},
    {{7, 3, 2022}, {5, 3, 2022}}, {{3, 5, 2022}, {1, 1, 2022}}, {{10, 5, 2022}, {2, 1, 2022}},
    {{24, 2, 2023}, {1, 1, 2023}}, {{8, 5, 2023}, {8, 1, 2023}},
    {{29, 4, 2024}, {27, 4, 2024}}, {{30, 4, 2024}, {2, 11, 2024}}, {{10, 5, 2024}, {6, 1, 2024}},
    {{30, 12, 2024}, {28, 12, 2024}}, {{31, 12, 2024}, {7, 1, 2024}},
    {{2, 5, 2025}, {4, 1, 2025}}, {{8, 5, 2025}, {23, 2, 2025}}, {{13, 6, 2025}, {8, 3, 2025}},
    {{3, 11, 2025}, {1, 11, 2025}}, {{31, 12, 2025}, {5, 1, 2025}},
    {{9, 1, 2026}, {3, 1, 2026}}, {{31, 12, 2026}, {4, 1, 2026}},
});
static_assert(
    [] {
        for (const DecreedDayOff& t : DECREED_DAYS_OFF) {
            const std::int32_t off = holiday_serial(t.day_off) % 7;
            const std::int32_t in_place_of = holiday_serial(t.in_place_of) % 7;
            if (off == 0 || off == 1 || (in_place_of != 0 && in_place_of != 1)) return false;
        }
        return true;
    }(),
    "a decreed day off is a weekday, given in place of a Saturday or a Sunday");

// The days off of the decrees, and the non-working week decreed for the
// epidemic, 30 March to 3 April 2020.
constexpr DatedHolidays SETTLEMENT_BRIDGE_DAYS([] {
    std::array<HolidayDate, DECREED_DAYS_OFF.size() + 5> days{};
    std::size_t k = 0;
    for (const DecreedDayOff& t : DECREED_DAYS_OFF) days[k++] = t.day_off;
    for (const HolidayDate d : {HolidayDate{30, 3, 2020}, HolidayDate{31, 3, 2020}, HolidayDate{1, 4, 2020},
                                HolidayDate{2, 4, 2020}, HolidayDate{3, 4, 2020}})
        days[k++] = d;
    return days;
}());

// Mondays that would have been the substitute of a holiday on a weekend, kept
// working days because the decree moved that day off elsewhere; the exchange
// traded on them as on any working day.
constexpr DatedHolidays WORKING_SUBSTITUTES(std::array<HolidayDate, 4>{{
    {25, 2, 2013},  // Saturday 23 February moved to 10 May
    {25, 2, 2019},  // likewise
    {24, 2, 2025},
    {10, 3, 2025},
}});

// Weekend days on which the Moscow exchange traded.
constexpr DatedHolidays EXCHANGE_WORKING_WEEKEND_DAYS(std::array<HolidayDate, 9>{{
    {11, 3, 2012},
    {28, 4, 2012},
    {5, 5, 2012},
    {12, 5, 2012},
    {9, 6, 2012},
    {20, 2, 2016},
    {28, 4, 2018},
    {9, 6, 2018},
    {29, 12, 2018},
}});

// The Moscow exchange's closings of single years, 2012 to 2020.
constexpr DatedHolidays EXCHANGE_YEAR_HOLIDAYS(std::array<HolidayDate, 29>{{
    {9, 3, 2012},  {30, 4, 2012}, {11, 6, 2012},
    {1, 1, 2013},  {3, 1, 2013},  {4, 1, 2013},  {7, 1, 2013},
    {1, 1, 2014},  {3, 1, 2014},  {7, 1, 2014},
    {1, 1, 2015},  {7, 1, 2015},
    {1, 1, 2016},  {7, 1, 2016},  {8, 1, 2016},  {2, 5, 2016},  {3, 5, 2016}, {13, 6, 2016}, {30, 12, 2016},
    {8, 5, 2017},
    {1, 1, 2018},  {8, 1, 2018},
    {1, 1, 2019},  {7, 1, 2019},
    {1, 1, 2020},  {7, 1, 2020},  {24, 2, 2020}, {24, 6, 2020}, {1, 7, 2020},
}});

// Until 2012 a holiday falling on a Saturday or a Sunday gave the next
// working day off. For a block of holidays from `first` to `last` of f's month
// the days off are the first weekdays from `from`, 7 January excepted (its
// own substitute is a Monday), one for each day of the block on a weekend.
bool is_block_substitute(const DayFields& f, std::int32_t first, std::int32_t last, std::int32_t from) {
    if (f.day < from || is_saturday_or_sunday(f.weekday)) return false;
    // Sunday = 0 .. Saturday = 6 for day k of the month.
    const auto weekday_of = [&](std::int32_t k) { return ((static_cast<int>(f.weekday) - 1 + k - f.day) % 7 + 7) % 7; };
    const auto weekend = [&](std::int32_t k) { return weekday_of(k) == 0 || weekday_of(k) == 6; };
    std::int32_t owed = 0;
    for (std::int32_t k = first; k <= last; ++k) owed += weekend(k) ? 1 : 0;
    for (std::int32_t k = from; owed > 0 && k <= f.day; ++k) {
        if (weekend(k) || (f.month == M::January && k == 7)) continue;
        if (k == f.day) return true;
        --owed;
    }
    return false;
}

// The New Year holidays: 1-2 January, 1-5 January from 2005, 1-6 and 8
// January from 2013 (7 January is Christmas); since 2013 New Year days on a
// weekend move by decree (the bridge days), so they and Christmas have no
// substitute. Unity Day (4 November) replaced 7 November in 2005;
// Constitution Day (12 December) was a holiday from 1994 to 2004, 2 May
// until 2004, and 23 February is one from 2002.
bool is_settlement_holiday(const DayFields& f) {
    if (WORKING_SUBSTITUTES.contains(f.year, f.day_of_year)) return false;
    const std::int32_t y = f.year;
    const bool new_year =
        f.month == M::January &&
        (f.day <= 2 || (f.day <= 5 && y >= 2005) || ((f.day == 6 || f.day == 8) && y >= 2013) ||
         (y <= 2004 && is_block_substitute(f, 1, 2, 3)) || (y >= 2005 && y <= 2012 && is_block_substitute(f, 1, 5, 6)));
    const bool christmas = y >= 2013 ? on(f, 7, M::January) : with_monday_substitute(f, 7, M::January);
    const bool labour_day = f.month == M::May && (y <= 2004 ? f.day <= 2 || is_block_substitute(f, 1, 2, 3)
                                                            : with_monday_substitute(f, 1, M::May));
    return new_year || christmas || (y >= 2002 && with_monday_substitute(f, 23, M::February)) ||
           with_monday_substitute(f, 8, M::March) || labour_day || with_monday_substitute(f, 9, M::May) ||
           with_monday_substitute(f, 12, M::June) ||
           (y >= 2005 ? with_monday_substitute(f, 4, M::November) : with_monday_substitute(f, 7, M::November)) ||
           (y >= 1994 && y <= 2004 && with_monday_substitute(f, 12, M::December)) ||
           SETTLEMENT_BRIDGE_DAYS.contains(f.year, f.day_of_year);
}

// The closings of every year: 8 March, 9 May and 4 November with their Monday
// substitutes, 1 and 2 January, Christmas (7 January), 23 February, 1 May, 12
// June and 31 December without. The exchange's lists closed 2 January in every
// year it was a weekday, and its New Year schedules since 2021 resume trading
// on the 3rd. It trades on the other New Year holidays.
bool is_exchange_holiday(const DayFields& f) {
    if (WORKING_SUBSTITUTES.contains(f.year, f.day_of_year)) return false;
    return on(f, 1, M::January) || on(f, 2, M::January) || on(f, 7, M::January) || on(f, 23, M::February) ||
           with_monday_substitute(f, 8, M::March) || on(f, 1, M::May) || with_monday_substitute(f, 9, M::May) ||
           on(f, 12, M::June) || with_monday_substitute(f, 4, M::November) || on(f, 31, M::December) ||
           EXCHANGE_YEAR_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace russia_detail

namespace russia {

std::span<const DecreedDayOff> decreed_days_off() { return russia_detail::DECREED_DAYS_OFF; }

bool SettlementImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !russia_detail::is_settlement_holiday(f);
}

bool ExchangeImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    // The year first: before 2012 there is no answer, weekends included.
    ORV_ASSERT(f.year >= Russia::EXCHANGE_FIRST_YEAR, "MOEX calendar for the year {} does not exist.", f.year);
    if (russia_detail::EXCHANGE_WORKING_WEEKEND_DAYS.contains(f.year, f.day_of_year)) return true;
    return !is_weekend(f.weekday) && !russia_detail::is_exchange_holiday(f);
}

}  // namespace russia

Calendar Russia::make(russia::Market market) {
    switch (market) {
        case russia::Market::Settlement:
            return Calendar::from_impl(std::make_shared<const russia::SettlementImpl>());
        case russia::Market::Exchange:
            return Calendar::from_impl(std::make_shared<const russia::ExchangeImpl>());
    }
    fatal("unknown Russia market");
}

}  // namespace orvane
