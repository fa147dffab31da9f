#include "core/time/calendars/argentina.hpp"

#include <array>
#include <memory>
#include <span>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace argentina_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

// The bridge days for tourism the executive declared (decree 1584/2010 and,
// from 2017, law 27.399 with each year's decree): a Monday or Friday given off
// next to a weekend, on which banks and the exchange close, in every year.
constexpr std::array BRIDGE_ROWS = std::to_array<HolidayRow>({
    {2011, "25 Mar; 9 Dec"},
    {2012, "30 Apr"},
    {2013, "1 Apr; 21 Jun"},
    {2014, "2 May; 26 Dec"},
    {2015, "23 Mar; 7 Dec"},
    {2016, "8 Jul; 9 Dec"},
    {2018, "30 Apr"},
    {2019, "8 Jul; 19 Aug; 14 Oct"},
    {2020, "23 Mar; 10 Jul; 7 Dec"},
    {2021, "24 May; 8 Oct; 22 Nov"},
    {2022, "7 Oct; 21 Nov; 9 Dec"},
    {2023, "26 May; 19 Jun; 13 Oct"},
    {2024, "1 Apr; 21 Jun; 11 Oct"},
    {2025, "2 May; 15 Aug; 21 Nov"},
});
constexpr std::array BRIDGE_DAYS = holiday_dates<holiday_count(BRIDGE_ROWS)>(BRIDGE_ROWS, WeekdaysOnly::Yes);
constexpr DatedHolidays BRIDGE_HOLIDAYS(BRIDGE_DAYS);
static_assert(
    [] {
        for (const HolidayDate& d : BRIDGE_DAYS) {
            const std::int32_t w = holiday_serial(d) % 7;  // 0 is a Saturday
            if (w != 2 && w != 6) return false;
        }
        return true;
    }(),
    "a bridge day is a Monday or a Friday");

// The one-off national holidays the executive declared, on which banks and
// the exchange close: the Bicentenary (24 May 2010), the census days
// (27 October 2010, 18 May 2022), the bicentenaries of the flag (27 February
// 2012), of the battles of Tucumán (24 September 2012) and Salta (20 February
// 2013) and of the 1813 Assembly (31 January 2013), and the World Cup
// celebration (20 December 2022).
constexpr DatedHolidays ONE_OFF_HOLIDAYS(std::array<HolidayDate, 8>{{
    {24, 5, 2010}, {27, 10, 2010}, {27, 2, 2012}, {24, 9, 2012},
    {31, 1, 2013}, {20, 2, 2013}, {18, 5, 2022}, {20, 12, 2022},
}});

// A movable holiday on dd mm under the law of 2017 (as in the decrees before
// it for some feasts): on a Tuesday or Wednesday it moves to the Monday
// before, on a Thursday or Friday to the Monday after; on a Monday or a
// weekend it stays.
bool movable(const DayFields& f, std::int32_t dd, Month mm) {
    if (f.month != mm || f.weekday != W::Monday) return false;
    const std::int32_t shift = f.day - dd;
    return shift == 0 || shift == -1 || shift == -2 || shift == 3 || shift == 4;
}

// Flag Day (20 June) and San Martín Day (17 August): the third Monday of the
// month until they were fixed (20 June from 2011) or made movable (17 August
// from 2017).
bool flag_day(const DayFields& f) {
    return f.year <= 2010 ? monday_between(f, 15, 21, M::June) : on(f, 20, M::June);
}

bool san_martin_day(const DayFields& f) {
    if (f.year == 2011) return on(f, 22, M::August);  // moved by decree
    return f.year <= 2016 ? monday_between(f, 15, 21, M::August) : movable(f, 17, M::August);
}

// Güemes Day (17 June, from 2016) moves like the others, but a Friday stays
// (its Monday is Flag Day).
bool guemes_day(const DayFields& f) {
    if (f.year < 2016 || f.month != M::June) return false;
    return (f.day == 17 && f.weekday == W::Friday) || movable(f, 17, M::June);
}

// Malvinas Day: 2 April from 2006 (31 March in 2020, by decree), movable in
// 2001-2005.
bool malvinas_day(const DayFields& f) {
    if (f.year == 2020) return on(f, 31, M::March);
    if (f.year >= 2006) return on(f, 2, M::April);
    return f.year >= 2001 && (movable(f, 2, M::April) || (f.day == 31 && f.month == M::March &&
                                                         f.weekday == W::Monday));  // from Wednesday 2 April
}

// National Sovereignty Day (20 November, from 2010): the fourth Monday of
// November until 2016 (Friday 27 November in 2015, by decree), movable since.
bool sovereignty_day(const DayFields& f) {
    if (f.year < 2010 || f.month != M::November) return false;
    if (f.year == 2015) return f.day == 27;
    if (f.year <= 2016) return monday_between(f, 22, 28, M::November);
    return movable(f, 20, M::November);
}

// The Day of the Americas: the second Monday of October in 2010-2016,
// movable otherwise.
bool day_of_the_americas(const DayFields& f) {
    if (f.year >= 2010 && f.year <= 2016) return monday_between(f, 8, 14, M::October);
    return movable(f, 12, M::October);
}

bool merval_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const bool carnival = f.year >= 2011 && (f.day_of_year == em - 49 || f.day_of_year == em - 48);
    return on(f, 1, M::January) || carnival || (on(f, 24, M::March) && f.year >= 2006) || malvinas_day(f) ||
           f.day_of_year == em - 4 || f.day_of_year == em - 3 || on(f, 1, M::May) || on(f, 25, M::May) ||
           guemes_day(f) || flag_day(f) || on(f, 9, M::July) || san_martin_day(f) || day_of_the_americas(f) ||
           sovereignty_day(f) || on(f, 8, M::December) || on(f, 24, M::December) || on(f, 25, M::December) ||
           (on(f, 30, M::December) && f.weekday == W::Friday) || on(f, 31, M::December) ||
           BRIDGE_HOLIDAYS.contains(f.year, f.day_of_year) || ONE_OFF_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace argentina_detail

namespace argentina {

std::span<const HolidayDate> bridge_days() { return argentina_detail::BRIDGE_DAYS; }

bool MervalImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !argentina_detail::merval_holiday(f);
}

}  // namespace argentina

Calendar Argentina::make() { return Calendar::from_impl(std::make_shared<const argentina::MervalImpl>()); }

}  // namespace orvane
