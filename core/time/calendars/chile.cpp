#include "core/time/calendars/chile.hpp"

#include <array>
#include <memory>

#include "core/time/calendars/dated_holidays.hpp"
#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/holiday_rules.hpp"

namespace orvane {

namespace chile_detail {

using namespace market_rules;

using M = Month;
using W = Weekday;

constexpr std::int32_t INDIGENOUS_FIRST_YEAR = 2021;
constexpr std::int32_t INDIGENOUS_YEARS = Date::MAX_YEAR - INDIGENOUS_FIRST_YEAR + 1;

// The years in which the National Day of Indigenous Peoples (the June
// solstice) falls on 21 June; in every other year from 2021 it is 20 June.
constexpr std::int16_t SOLSTICE_ON_21_JUNE[] = {
    2021, 2022, 2023, 2026, 2027, 2030, 2031, 2034, 2035, 2038, 2039, 2042, 2043, 2046, 2047, 2051,
    2055, 2059, 2063, 2067, 2071, 2075, 2100, 2101, 2102, 2103, 2104, 2105, 2106, 2107, 2109, 2110,
    2111, 2113, 2114, 2115, 2117, 2118, 2119, 2121, 2122, 2123, 2125, 2126, 2127, 2129, 2130, 2131,
    2133, 2134, 2135, 2138, 2139, 2142, 2143, 2146, 2147, 2150, 2151, 2154, 2155, 2158, 2159, 2162,
    2163, 2166, 2167, 2171, 2175, 2179, 2183, 2187, 2191, 2195,
};

// Entry y - 2021: the June day of the National Day of Indigenous Peoples.
constexpr std::array<std::uint8_t, INDIGENOUS_YEARS> INDIGENOUS_PEOPLES_DAY = [] {
    std::array<std::uint8_t, INDIGENOUS_YEARS> t{};
    for (auto& d : t) d = 20;
    for (const auto y : SOLSTICE_ON_21_JUNE) t[y - INDIGENOUS_FIRST_YEAR] = 21;
    return t;
}();

// National Unity Day (the first Monday of September, 1999 to 2001), the
// census of 2002, the bicentenary's two days of 2010, the census of 2017, the
// Pope's visit to Santiago and the day before the national holidays of 2022.
constexpr DatedHolidays SPECIAL_HOLIDAYS(std::array<HolidayDate, 9>{{
    {6, 9, 1999},
    {4, 9, 2000},
    {3, 9, 2001},
    {24, 4, 2002},
    {17, 9, 2010},
    {20, 9, 2010},
    {19, 4, 2017},
    {16, 1, 2018},
    {16, 9, 2022},
}});

bool sse_holiday(const DayFields& f) {
    const std::int32_t em = easter_monday(f.year);
    const W w = f.weekday;
    const bool indigenous_peoples =
        f.year >= INDIGENOUS_FIRST_YEAR && f.month == M::June &&
        f.day == INDIGENOUS_PEOPLES_DAY[static_cast<std::size_t>(f.year - INDIGENOUS_FIRST_YEAR)];
    const bool saints_peter_and_paul =
        w == W::Monday && ((f.month == M::June && f.day >= 26 && f.day <= 29) || on(f, 2, M::July));
    const bool national_holidays_bridge =
        f.year >= 2007 && ((on(f, 17, M::September) &&
                            (w == W::Monday || (w == W::Friday && f.year >= 2017))) ||
                           (on(f, 20, M::September) && w == W::Friday));
    const bool columbus_day = w == W::Monday && f.month == M::October &&
                              (f.day == 9 || f.day == 10 || f.day == 11 || f.day == 12 || f.day == 15);
    const bool reformation_day =
        f.year >= 2008 && ((on(f, 27, M::October) && w == W::Friday) ||
                           (on(f, 31, M::October) && w != W::Tuesday && w != W::Wednesday) ||
                           (on(f, 2, M::November) && w == W::Friday));
    // Corpus Christi was a holiday until 2006, kept on the Monday of its week
    // from 2000; Our Lady of Mount Carmel replaced it in 2007.
    const bool corpus_christi =
        (f.year <= 1999 && f.day_of_year == em + 59) || (f.year >= 2000 && f.year <= 2006 && f.day_of_year == em + 56);
    return on(f, 1, M::January) || (f.year >= 2017 && on(f, 2, M::January) && w == W::Monday) ||
           f.day_of_year == em - 3 || on(f, 1, M::May) || on(f, 21, M::May) || corpus_christi || indigenous_peoples ||
           saints_peter_and_paul || (on(f, 16, M::July) && f.year >= 2007) || on(f, 15, M::August) ||
           on(f, 18, M::September) || on(f, 19, M::September) || national_holidays_bridge || columbus_day ||
           reformation_day ||
           on(f, 1, M::November) || on(f, 8, M::December) || on(f, 25, M::December) || on(f, 31, M::December) ||
           SPECIAL_HOLIDAYS.contains(f.year, f.day_of_year);
}

}  // namespace chile_detail

namespace chile {

bool SseImpl::is_business_day(Date d) const {
    const DayFields f = day_fields(d);
    return !is_weekend(f.weekday) && !chile_detail::sse_holiday(f);
}

}  // namespace chile

Calendar Chile::make() { return Calendar::from_impl(std::make_shared<const chile::SseImpl>()); }

}  // namespace orvane
