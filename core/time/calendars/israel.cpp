#include "core/time/calendars/israel.hpp"

#include <array>
#include <cstddef>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rows.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace israel_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

enum Feast : std::size_t { PURIM, PASSOVER, INDEPENDENCE_DAY, SHAVUOT, FAST_OF_AV, NEW_YEAR, FEASTS };

constexpr std::int32_t FIRST_YEAR = Israel::FIRST_TABULATED_YEAR;
constexpr std::int32_t YEARS = 51;  // 2000..2050

struct FeastDay {
    std::int32_t day;
    std::int32_t month;
};

// Per year: Purim, first day of Passover, Independence Day, Shavuot, Fast of
// Av, first day of the New Year.
constexpr FeastDay FEAST_DAYS[YEARS][FEASTS] = {
    {{21, 3}, {20, 4}, {10, 5}, {9, 6}, {10, 8}, {30, 9}},  // 2000
    {{9, 3}, {8, 4}, {26, 4}, {28, 5}, {29, 7}, {18, 9}},  // 2001: New Year 163 days after Passover
    {{26, 2}, {28, 3}, {17, 4}, {17, 5}, {18, 7}, {7, 9}},  // 2002
    {{18, 3}, {17, 4}, {7, 5}, {6, 6}, {7, 8}, {27, 9}},  // 2003
    {{7, 3}, {6, 4}, {27, 4}, {26, 5}, {27, 7}, {16, 9}},  // 2004
    {{25, 3}, {24, 4}, {12, 5}, {13, 6}, {14, 8}, {4, 10}},  // 2005
    {{14, 3}, {13, 4}, {3, 5}, {2, 6}, {3, 8}, {23, 9}},  // 2006
    {{4, 3}, {3, 4}, {24, 4}, {23, 5}, {24, 7}, {13, 9}},  // 2007
    {{21, 3}, {20, 4}, {8, 5}, {9, 6}, {10, 8}, {30, 9}},  // 2008
    {{10, 3}, {9, 4}, {29, 4}, {29, 5}, {30, 7}, {19, 9}},  // 2009
    {{28, 2}, {30, 3}, {20, 4}, {19, 5}, {20, 7}, {9, 9}},  // 2010
    {{20, 3}, {19, 4}, {10, 5}, {8, 6}, {9, 8}, {29, 9}},  // 2011
    {{8, 3}, {7, 4}, {26, 4}, {27, 5}, {29, 7}, {17, 9}},  // 2012
    {{24, 2}, {26, 3}, {16, 4}, {15, 5}, {16, 7}, {5, 9}},  // 2013
    {{16, 3}, {15, 4}, {6, 5}, {4, 6}, {5, 8}, {25, 9}},  // 2014
    {{5, 3}, {4, 4}, {23, 4}, {24, 5}, {26, 7}, {14, 9}},  // 2015
    {{24, 3}, {23, 4}, {12, 5}, {12, 6}, {14, 8}, {3, 10}},  // 2016
    {{12, 3}, {11, 4}, {2, 5}, {31, 5}, {1, 8}, {21, 9}},  // 2017
    {{1, 3}, {31, 3}, {19, 4}, {20, 5}, {22, 7}, {10, 9}},  // 2018
    {{21, 3}, {20, 4}, {9, 5}, {9, 6}, {11, 8}, {30, 9}},  // 2019
    {{10, 3}, {9, 4}, {29, 4}, {29, 5}, {30, 7}, {19, 9}},  // 2020
    {{26, 2}, {28, 3}, {15, 4}, {17, 5}, {18, 7}, {7, 9}},  // 2021
    {{17, 3}, {16, 4}, {5, 5}, {5, 6}, {7, 8}, {26, 9}},  // 2022
    {{7, 3}, {6, 4}, {26, 4}, {26, 5}, {27, 7}, {16, 9}},  // 2023
    {{24, 3}, {23, 4}, {14, 5}, {12, 6}, {13, 8}, {3, 10}},  // 2024
    {{14, 3}, {13, 4}, {1, 5}, {2, 6}, {3, 8}, {23, 9}},  // 2025
    {{3, 3}, {2, 4}, {22, 4}, {22, 5}, {23, 7}, {12, 9}},  // 2026
    {{23, 3}, {22, 4}, {12, 5}, {11, 6}, {12, 8}, {2, 10}},  // 2027
    {{12, 3}, {11, 4}, {2, 5}, {31, 5}, {1, 8}, {21, 9}},  // 2028
    {{1, 3}, {31, 3}, {19, 4}, {20, 5}, {22, 7}, {10, 9}},  // 2029
    {{19, 3}, {18, 4}, {8, 5}, {7, 6}, {8, 8}, {28, 9}},  // 2030
    {{9, 3}, {8, 4}, {29, 4}, {28, 5}, {29, 7}, {18, 9}},  // 2031
    {{26, 2}, {27, 3}, {15, 4}, {16, 5}, {18, 7}, {6, 9}},  // 2032
    {{15, 3}, {14, 4}, {4, 5}, {3, 6}, {4, 8}, {24, 9}},  // 2033
    {{5, 3}, {4, 4}, {25, 4}, {24, 5}, {25, 7}, {14, 9}},  // 2034
    {{25, 3}, {24, 4}, {15, 5}, {13, 6}, {14, 8}, {4, 10}},  // 2035
    {{13, 3}, {12, 4}, {1, 5}, {1, 6}, {3, 8}, {22, 9}},  // 2036
    {{1, 3}, {31, 3}, {21, 4}, {20, 5}, {21, 7}, {10, 9}},  // 2037
    {{21, 3}, {20, 4}, {11, 5}, {9, 6}, {10, 8}, {30, 9}},  // 2038: 5 Iyar is a Monday, kept on Tuesday
    {{10, 3}, {9, 4}, {28, 4}, {29, 5}, {31, 7}, {19, 9}},  // 2039
    {{28, 2}, {29, 3}, {18, 4}, {18, 5}, {19, 7}, {8, 9}},  // 2040
    {{17, 3}, {16, 4}, {7, 5}, {5, 6}, {6, 8}, {26, 9}},  // 2041
    {{6, 3}, {5, 4}, {24, 4}, {25, 5}, {27, 7}, {15, 9}},  // 2042
    {{26, 3}, {25, 4}, {14, 5}, {14, 6}, {16, 8}, {5, 10}},  // 2043
    {{13, 3}, {12, 4}, {3, 5}, {1, 6}, {2, 8}, {22, 9}},  // 2044
    {{3, 3}, {2, 4}, {20, 4}, {22, 5}, {23, 7}, {12, 9}},  // 2045
    {{22, 3}, {21, 4}, {10, 5}, {10, 6}, {12, 8}, {1, 10}},  // 2046
    {{12, 3}, {11, 4}, {1, 5}, {31, 5}, {1, 8}, {21, 9}},  // 2047
    {{28, 2}, {29, 3}, {16, 4}, {18, 5}, {19, 7}, {8, 9}},  // 2048
    {{18, 3}, {17, 4}, {6, 5}, {6, 6}, {8, 8}, {27, 9}},  // 2049
    {{8, 3}, {7, 4}, {27, 4}, {27, 5}, {28, 7}, {17, 9}},  // 2050
};

// The feast dates as serials, so that a test with an offset is a comparison.
constexpr std::array<std::array<std::int32_t, YEARS>, FEASTS> FEAST_SERIALS = [] {
    std::array<std::array<std::int32_t, YEARS>, FEASTS> t{};
    for (std::int32_t i = 0; i < YEARS; ++i)
        for (std::size_t k = 0; k < FEASTS; ++k)
            t[k][i] = holiday_serial(HolidayDate{FEAST_DAYS[i][k].day, FEAST_DAYS[i][k].month, FIRST_YEAR + i});
    return t;
}();

// Whether the serial s is a date of the feast, s lying in `year` or next to
// it (offsets are a few weeks; the feasts of one year are months apart from
// the next year's).
bool feast_at(Feast k, std::int32_t year, std::int32_t s) {
    for (std::int32_t y = year - 1; y <= year + 1; ++y) {
        const std::int32_t i = y - FIRST_YEAR;
        if (i >= 0 && i < YEARS && FEAST_SERIALS[k][static_cast<std::size_t>(i)] == s) return true;
    }
    return false;
}

bool feast_at(Feast k, Date d, std::int32_t offset) {
    return feast_at(k, day_fields(d).year, d.serial_number() - offset);
}

// Friday 2 January 2026 is the last Friday of the Friday-Saturday weekend; the
// Saturday-Sunday weekend begins on Saturday 3 January, so Sunday 4 January
// is closed and the exchange trades Monday to Friday from 5 January.
constexpr std::int32_t LAST_FRIDAY_SATURDAY_WEEKEND_SERIAL = 46024;  // Friday 2 January 2026
constexpr std::int32_t FIRST_TRADING_FRIDAY_SERIAL = 46031;         // Friday 9 January 2026

bool tel_aviv_weekend(std::int32_t serial, W w) {
    return serial <= LAST_FRIDAY_SATURDAY_WEEKEND_SERIAL ? (w == W::Friday || w == W::Saturday)
                                                         : (w == W::Saturday || w == W::Sunday);
}

constexpr const char* HORIZON_TEXT =
    "Israel Jewish holidays are tabulated only through {}; year {} is beyond the supported horizon";

// The date's fields, after the horizon check.
DayFields tabulated_fields(Date d) {
    const DayFields f = day_fields(d);
    require_tabulated_year(f.year, Israel::LAST_TABULATED_YEAR, HORIZON_TEXT);
    return f;
}

// Yom Kippur, Sukkot and Simchat Torah lie 9, 14 and 21 days after the New Year.
constexpr std::int32_t YOM_KIPPUR = 9;
constexpr std::int32_t SUKKOT = 14;
constexpr std::int32_t SIMCHAT_TORAH = 21;

// Election days, days of rest by law, close every Israel calendar: the
// special election for Prime Minister of 2001, the Knesset elections and,
// from 2018, the municipal elections (an amendment of 2014 to the Local
// Authorities (Elections) Law made their day a day of rest, first on 30
// October 2018; those of 2003, 2008 and 2013 were working days). A later
// election is added once its day is known.
constexpr DatedHolidays ELECTION_DAYS(std::array<HolidayDate, 13>{{
    {6, 2, 2001},    // Prime Minister
    {28, 1, 2003},   // Knesset
    {28, 3, 2006},   // Knesset
    {10, 2, 2009},   // Knesset
    {22, 1, 2013},   // Knesset
    {17, 3, 2015},   // Knesset
    {30, 10, 2018},  // municipal
    {9, 4, 2019},    // Knesset
    {17, 9, 2019},   // Knesset
    {2, 3, 2020},    // Knesset
    {23, 3, 2021},   // Knesset
    {1, 11, 2022},   // Knesset
    {27, 2, 2024},   // municipal
}});

bool election_day(const DayFields& f) { return ELECTION_DAYS.contains(f.year, f.day_of_year); }

// The exchange's lists mark each day it closes "neither trade nor clearing"
// or "closed for trading but clearing is carried out". Neither: the feasts
// (the first and seventh days of Passover, Independence Day, Shavuot, both
// days of the New Year, Yom Kippur, Sukkot, Simchat Torah), Purim, Tisha B'Av,
// the eve of Yom Kippur and election days.
bool tel_aviv_no_clearing(const DayFields& f, std::int32_t s) {
    const std::int32_t y = f.year;
    auto at = [&](Feast k, std::int32_t offset) { return feast_at(k, y, s - offset); };
    return at(PURIM, 0) || at(PASSOVER, 0) || at(PASSOVER, 6) || at(INDEPENDENCE_DAY, 0) || at(SHAVUOT, 0) ||
           at(FAST_OF_AV, 0) || at(NEW_YEAR, 0) || at(NEW_YEAR, 1) || at(NEW_YEAR, YOM_KIPPUR - 1) ||
           at(NEW_YEAR, YOM_KIPPUR) || at(NEW_YEAR, SUKKOT) || at(NEW_YEAR, SIMCHAT_TORAH) || election_day(f);
}

// The eves on which the exchange does not trade but clears: the eves of
// Passover and of its seventh day, Memorial Day (the eve of Independence
// Day), and the eves of the New Year, Sukkot and Simchat Torah. The eve of
// Shavuot is read as one of them, like every festival's eve but Yom
// Kippur's: no list held shows it on a weekday.
bool tel_aviv_clearing_eve(std::int32_t year, std::int32_t s) {
    auto at = [&](Feast k, std::int32_t offset) { return feast_at(k, year, s - offset); };
    return at(PASSOVER, -1) || at(PASSOVER, 5) || at(INDEPENDENCE_DAY, -1) || at(SHAVUOT, -1) || at(NEW_YEAR, -1) ||
           at(NEW_YEAR, SUKKOT - 1) || at(NEW_YEAR, SIMCHAT_TORAH - 1);
}

bool tel_aviv_holiday(const DayFields& f, std::int32_t s) {
    return tel_aviv_no_clearing(f, s) || tel_aviv_clearing_eve(f.year, s);
}

// From 9 January 2026 a Friday's trades clear on the Sunday, so a Friday
// before a Sunday without clearing does not trade; before a Sunday that is
// a clearing eve it does.
bool tel_aviv_friday_without_clearing(const DayFields& f, std::int32_t s) {
    if (f.weekday != W::Friday || s < FIRST_TRADING_FRIDAY_SERIAL) return false;
    const std::int32_t sunday = s + 2;
    return tel_aviv_no_clearing(day_fields(Date::from_serial(sunday)), sunday);
}

// SHIR's foreign holidays of single years: New Year's Day's Monday substitute
// of 2023, Easter Monday of 2023 and the Platinum Jubilee of 2022.
constexpr DatedHolidays SHIR_ONE_OFFS(std::array<HolidayDate, 3>{{
    {2, 1, 2023},
    {10, 4, 2023},
    {3, 6, 2022},
}});

bool shir_holiday(const DayFields& f, std::int32_t s) {
    const std::int32_t y = f.year;
    auto at = [&](Feast k, std::int32_t offset) { return feast_at(k, y, s - offset); };
    return at(PURIM, 0) || at(PURIM, 1) || at(PASSOVER, -1) || at(PASSOVER, 0) || at(PASSOVER, 6) ||
           at(INDEPENDENCE_DAY, 0) || at(SHAVUOT, 0) || at(FAST_OF_AV, 0) || at(NEW_YEAR, -1) || at(NEW_YEAR, 0) ||
           at(NEW_YEAR, 1) || at(NEW_YEAR, YOM_KIPPUR - 1) || at(NEW_YEAR, YOM_KIPPUR) || at(NEW_YEAR, SUKKOT) ||
           at(NEW_YEAR, SIMCHAT_TORAH) || election_day(f) || SHIR_ONE_OFFS.contains(y, f.day_of_year) ||
           on(f, 1, M::January) || f.day_of_year == easter_monday(y) - 3 ||
           (y != 2022 && monday_between(f, 25, 31, M::May)) || on(f, 25, M::December) || on(f, 26, M::December);
}

// Telbor's foreign holidays of single years: Good Friday and Easter Monday of
// 2019 and 2020, and the early May bank holiday moved to VE Day in 2020.
constexpr DatedHolidays TELBOR_ONE_OFFS(std::array<HolidayDate, 5>{{
    {19, 4, 2019},
    {22, 4, 2019},
    {10, 4, 2020},
    {13, 4, 2020},
    {8, 5, 2020},
}});

bool telbor_holiday(const DayFields& f, std::int32_t s) {
    const std::int32_t y = f.year;
    auto at = [&](Feast k, std::int32_t offset) { return feast_at(k, y, s - offset); };
    return on(f, 1, M::January) || TELBOR_ONE_OFFS.contains(y, f.day_of_year) || election_day(f) ||
           at(PURIM, 0) || at(PURIM, 1) || at(PASSOVER, -1) || at(PASSOVER, 0) || at(PASSOVER, 6) ||
           at(INDEPENDENCE_DAY, 0) || at(SHAVUOT, 0) || at(FAST_OF_AV, 0) || at(NEW_YEAR, 0) || at(NEW_YEAR, 1) ||
           at(NEW_YEAR, YOM_KIPPUR) || at(NEW_YEAR, SUKKOT) || at(NEW_YEAR, SIMCHAT_TORAH) ||
           (y != 2002 && y != 2012 && monday_between(f, 25, 31, M::May)) || on(f, 25, M::December) ||
           (y >= 2000 && on(f, 26, M::December));
}

}  // namespace israel_detail

namespace israel {

namespace detail = israel_detail;

bool is_new_years_day(Date d) { return detail::feast_at(detail::NEW_YEAR, d, 0); }
bool is_yom_kippur(Date d) { return detail::feast_at(detail::NEW_YEAR, d, detail::YOM_KIPPUR); }
bool is_sukkot(Date d) { return detail::feast_at(detail::NEW_YEAR, d, detail::SUKKOT); }
bool is_simchat_torah(Date d) { return detail::feast_at(detail::NEW_YEAR, d, detail::SIMCHAT_TORAH); }
bool is_passover1st(Date d) { return detail::feast_at(detail::PASSOVER, d, 0); }
bool is_independence_day(Date d) { return detail::feast_at(detail::INDEPENDENCE_DAY, d, 0); }
bool is_shavuot(Date d) { return detail::feast_at(detail::SHAVUOT, d, 0); }
bool is_fast_day(Date d) { return detail::feast_at(detail::FAST_OF_AV, d, 0); }

bool TelAvivImpl::is_business_day(Date d) const {
    const DayFields f = detail::tabulated_fields(d);
    const std::int32_t s = d.serial_number();
    return !detail::tel_aviv_weekend(s, f.weekday) && !detail::tel_aviv_holiday(f, s) &&
           !detail::tel_aviv_friday_without_clearing(f, s);
}

bool TelAvivImpl::is_weekend_on(Date d) const { return detail::tel_aviv_weekend(d.serial_number(), d.weekday()); }

bool ShirImpl::is_business_day(Date d) const {
    const DayFields f = detail::tabulated_fields(d);
    return !is_weekend(f.weekday) && !detail::shir_holiday(f, d.serial_number());
}

bool TelborImpl::is_business_day(Date d) const {
    const DayFields f = detail::tabulated_fields(d);
    return !is_weekend(f.weekday) && !detail::telbor_holiday(f, d.serial_number());
}

}  // namespace israel

Calendar Israel::make(israel::Market market) {
    switch (market) {
        case israel::Market::Shir:
            return Calendar::from_impl(std::make_shared<const israel::ShirImpl>());
        case israel::Market::Telbor:
            return Calendar::from_impl(std::make_shared<const israel::TelborImpl>());
        case israel::Market::Settlement:
        case israel::Market::Tase:
            break;
    }
    return Calendar::from_impl(std::make_shared<const israel::TelAvivImpl>());
}

}  // namespace orvane
