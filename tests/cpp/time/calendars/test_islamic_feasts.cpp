// Every tabulated Islamic feast against the new moon that begins its month.
//
// A feast on day k of its month puts the month's first day k - 1 days before
// it. That first day is a civil day, counted here in UTC, and must lie in a
// window set by the month's conjunction (the new moon), at c + h with c its
// UTC day and h the time of day:
//   - not before the day after the first evening, as the authority behind the
//     table counts evenings, that follows the conjunction. No crescent is seen,
//     and no criterion is met, on an evening before the conjunction; each
//     authority's evening is set out with it below. A row that begins its
//     month earlier is an exception, named with the announcement it follows.
//   - not after c + 3. By sunset in West Asia on c + 2 the Moon is at least
//     39 hours old, a crescent seen by eye in any clear sky, and no authority
//     waits for a second evening of it.
// The conjunction's computed instant is good to a minute, a computed sunset to
// a minute or two; the conjunction is widened by five minutes each way, to the
// lenient side, where a bound turns on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/time/calendar.hpp"
#include "core/time/calendars/india.hpp"
#include "core/time/calendars/indonesia.hpp"
#include "core/time/calendars/islamic_feasts.hpp"
#include "core/time/calendars/islamic_holidays.hpp"
#include "core/time/calendars/north_macedonia.hpp"
#include "core/time/calendars/saudi_arabia.hpp"
#include "core/time/calendars/singapore.hpp"
#include "core/time/calendars/turkey.hpp"
#include "core/time/calendars/uzbekistan.hpp"
#include "core/time/date.hpp"
#include "support/format.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"
#include "tests/cpp/time/calendars/new_moon_test_support.hpp"

namespace orvane {
namespace islamic_feasts_test {

using market_calendar_test::iso;
using namespace new_moon_test;
using F = IslamicFeast;
using M = Month;

constexpr double MINUTE = 1.0 / 1440.0;
constexpr double MODEL_ERROR = 5 * MINUTE;
constexpr std::int32_t LATEST_FIRST_DAY = 3;

// "2034-02-18 23:10 UTC".
std::string utc_text(double serial_days) {
    const double day = std::floor(serial_days);
    const auto minutes = static_cast<std::int32_t>(std::lround((serial_days - day) * 1440.0));
    const auto two_digits = [](std::int32_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    return fmt("{} {}:{} UTC", Date::from_serial(static_cast<Date::serial_type>(day)), two_digits(minutes / 60),
               two_digits(minutes % 60));
}

Date date_of(const HolidayDate& h) { return Date(h.day, static_cast<Month>(h.month), h.year); }

const char* feast_name(IslamicFeast f) {
    switch (f) {
        case F::IslamicNewYear: return "Islamic New Year";
        case F::Ashura: return "Ashura";
        case F::Mawlid: return "Mawlid";
        case F::IsraMiraj: return "Isra Mi'raj";
        case F::EidAlFitr: return "Eid al-Fitr";
        case F::EidAlAdha: return "Eid al-Adha";
    }
    return "?";
}

// The authority a table follows, and the first evening of a UTC day that can
// begin its month: a month begins on the day after the first such evening
// that comes after the conjunction.
struct Authority {
    const char* source;  // the tables that follow it
    double (*evening)(Date day);
    const char* bound;   // the evening, and why
};

constexpr const char* MOON_SIGHTING = "moon-sighting tables (North Macedonia, Uzbekistan)";

// Sunset at Mecca, at Mumbai, at Sabang (Indonesia's westernmost town, the
// latest sunset of the country) and at Singapore.
double mecca_sunset(Date d) { return sunset_utc(d, 21.4225, 39.8262); }
double mumbai_sunset(Date d) { return sunset_utc(d, 18.94, 72.83); }
double sabang_sunset(Date d) { return sunset_utc(d, 5.89, 95.32); }
double singapore_sunset(Date d) { return sunset_utc(d, 1.29, 103.85); }
// 18:00 UTC, about dawn in New Zealand.
double new_zealand_dawn(Date d) { return d.serial_number() + 0.75; }

const Authority AUTHORITIES[] = {
    {"Tadawul", &mecca_sunset,
     "sunset at Mecca (14:35 to 16:10 UTC): the Umm al-Qura calendar starts a month on the day after an evening "
     "whose conjunction precedes sunset at Mecca, and the feasts follow the Supreme Judicial Council's (later the "
     "Supreme Court's) announcement on sightings, which never comes before that evening save where it accepted a "
     "sighting reported before the conjunction"},
    {"NSE", &mumbai_sunset,
     "sunset at Mumbai (12:25 to 13:55 UTC): the Maharashtra list the exchange follows is drawn up ahead on the "
     "crescent expected in India, which no evening before the conjunction shows"},
    {"IDX", &sabang_sunset,
     "sunset at Sabang (11:15 to 12:00 UTC): the Ministry of Religious Affairs' calendar behind the joint "
     "ministerial decree starts a month after an evening when the moon stands above the horizon at sunset "
     "somewhere in Indonesia (the MABIMS criterion; Muhammadiyah's wujudul hilal asks as much), which needs the "
     "conjunction before the country's last sunset"},
    {"SGX", &singapore_sunset,
     "sunset at Singapore (10:45 to 11:25 UTC): the public holidays are gazetted from MUIS's calendar, the MABIMS "
     "criterion computed for Singapore, which needs the moon above the horizon there at sunset"},
    {"Turkey", &new_zealand_dawn,
     "18:00 UTC: the Presidency of Religious Affairs' criterion may be met on land in the Americas after 0h UTC, "
     "when the conjunction comes before dawn in New Zealand (16:00 to 18:00 UTC); a crescent needs more than "
     "twelve hours of age to be seen, so no sighting anywhere on the evening of c follows a later conjunction"},
    {MOON_SIGHTING, &new_zealand_dawn,
     "18:00 UTC, Turkey's: the tables follow its criterion (and in 2026 its dates)"},
};

const Authority& authority_of(const std::string& source) {
    for (const Authority& a : AUTHORITIES)
        if (source == a.source) return a;
    throw std::invalid_argument("no authority for " + source);
}

// The window of first days the conjunction of new moon k allows.
struct MonthWindow {
    double conjunction;  // UTC, in serial days
    Date earliest;
    Date latest;
};

MonthWindow month_window(const Authority& authority, std::int32_t k) {
    const double c = new_moon_utc(k);
    const double early = c - MODEL_ERROR;
    const Date day = Date::from_serial(static_cast<Date::serial_type>(std::floor(early)));
    const std::int32_t skip = early < authority.evening(day) ? 1 : 2;
    return {c, day + skip,
            Date::from_serial(static_cast<Date::serial_type>(std::floor(c + MODEL_ERROR)) + LATEST_FIRST_DAY)};
}

// A feast on a date, against the new moon nearest to its month's first day.
struct Verdict {
    bool ok;
    std::string why;
};

Verdict check_feast(const Authority& authority, IslamicFeast feast, Date day) {
    const IslamicMonthDay md = islamic_month_day(feast);
    const Date first_day = day - (md.day - 1);
    // The first day follows its conjunction by one to three days: two days
    // before it lies the nearest one.
    const std::int32_t k = nearest_new_moon(first_day.serial_number() - 2.0);
    const MonthWindow w = month_window(authority, k);
    const std::string where = fmt("{} on {}: month {} of {} AH begins {}, its conjunction at {}, first days {} to {}",
                                  feast_name(feast), day, islamic_month_begun_by(k), islamic_year_begun_by(k),
                                  first_day, utc_text(w.conjunction), w.earliest, w.latest);
    if (islamic_month_begun_by(k) != md.month) return {false, where + ": not the feast's month"};
    if (first_day < w.earliest) return {false, where + ": too early"};
    if (first_day > w.latest) return {false, where + ": too late"};
    return {true, where};
}

// A tabulated feast and the table it comes from.
struct Row {
    std::string source;
    IslamicFeastDate tag;
};

std::vector<Row> moon_sighting_rows() {
    namespace moon = islamicholidays::moon_sighting;
    std::vector<Row> out;
    const Date first(1, M::January, moon::FIRST_TABULATED_YEAR);
    const Date last(31, M::December, moon::LAST_TABULATED_YEAR);
    for (Date d = first; d <= last; d += 1) {
        const HolidayDate h{d.day_of_month(), static_cast<std::int32_t>(d.month()), d.year()};
        if (moon::is_eid_al_fitr(d)) out.push_back({MOON_SIGHTING, {F::EidAlFitr, h}});
        if (moon::is_eid_al_adha(d)) out.push_back({MOON_SIGHTING, {F::EidAlAdha, h}});
    }
    return out;
}

void append(std::vector<Row>& out, const std::string& source, std::span<const IslamicFeastDate> tags) {
    for (const IslamicFeastDate& t : tags) out.push_back({source, t});
}

// Every tabulated Islamic feast the core holds.
std::vector<Row> tabulated_rows() {
    std::vector<Row> out;
    append(out, "Tadawul", saudiarabia::islamic_feast_dates());
    append(out, "Turkey", turkey::islamic_feast_dates());
    append(out, "NSE", india::islamic_feast_dates());
    append(out, "IDX", indonesia::islamic_feast_dates());
    append(out, "SGX", singapore::islamic_feast_dates());
    for (const Row& r : moon_sighting_rows()) out.push_back(r);
    return out;
}

// A tabulated feast that begins its month before its authority's bound, with
// the announcement it follows; it stays as long as its row does.
struct Exception {
    const char* source;
    IslamicFeast feast;
    Date day;
    const char* reason;
};

const Exception EXCEPTIONS[] = {
    // The core's table holds the Eid al-Adha of 1998 to 2000 and answers
    // those years from it (the Python calendar refuses years before 2001, the
    // first of the Eid al-Fitr rows), so the row, and with it the exception,
    // stays.
    {"Tadawul", F::EidAlAdha, Date(27, M::March, 1999),
     "Saudi Arabia began Dhu al-Hijja 1419 on Thursday 18 March 1999 on a sighting reported on the evening of "
     "17 March, before the conjunction (18:48 UTC, three hours after sunset at Mecca): Arafat on Friday 26 March, "
     "the feast on the announced day"},
    {"Tadawul", F::EidAlAdha, Date(19, M::December, 2007),
     "the Supreme Judicial Council began Dhu al-Hijja 1428 on Monday 10 December 2007 on a sighting reported on the "
     "evening of 9 December, before the conjunction (17:40 UTC, three hours after sunset at Mecca): Arafat on "
     "Tuesday 18 December, a day before the Umm al-Qura calendar's, the feast on Wednesday 19 December"},
};

const Exception* exception_for(const Row& r) {
    for (const Exception& e : EXCEPTIONS)
        if (r.source == e.source && r.tag.feast == e.feast && date_of(r.tag.day) == e.day) return &e;
    return nullptr;
}

TEST(NewMoon, MeeusWorkedExample) {
    // Astronomical Algorithms, example 49.a: the new moon of February 1977,
    // 18 February at 3h37m42s TT.
    EXPECT_NEAR(new_moon_jde(-283), 2443192.65118, 0.00001);
}

// New moons of central solar eclipses, and of 6 January 2000, as the
// almanacs give them to the minute in UTC.
TEST(NewMoon, PublishedConjunctions) {
    const struct {
        Date day;
        std::int32_t hour;
        std::int32_t minute;
    } cases[] = {
        {Date(11, M::August, 1999), 11, 8},  {Date(6, M::January, 2000), 18, 14}, {Date(29, M::March, 2006), 10, 15},
        {Date(22, M::July, 2009), 2, 35},    {Date(21, M::August, 2017), 18, 30}, {Date(21, M::June, 2020), 6, 41},
        {Date(20, M::April, 2023), 4, 12},   {Date(8, M::April, 2024), 18, 21},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row << ", " << iso(c.day));
        const double published = c.day.serial_number() + (c.hour * 60 + c.minute) * MINUTE;
        const double computed = new_moon_utc(nearest_new_moon(published));
        EXPECT_NEAR(computed, published, 1.5 * MINUTE) << utc_text(computed);
    }
}

// The month count behind "the feast's month": 1 Muharram 1445 was 19 July
// 2023, 1 Shawwal 1446 was 30 March 2025 in Saudi Arabia.
TEST(NewMoon, IslamicMonthOfEachNewMoon) {
    const std::int32_t muharram = nearest_new_moon(Date(17, M::July, 2023).serial_number());
    EXPECT_EQ(islamic_month_begun_by(muharram), 1);
    EXPECT_EQ(islamic_year_begun_by(muharram), 1445);
    const std::int32_t shawwal = nearest_new_moon(Date(29, M::March, 2025).serial_number());
    EXPECT_EQ(islamic_month_begun_by(shawwal), 10);
    EXPECT_EQ(islamic_year_begun_by(shawwal), 1446);
}

// The window's edges, on the conjunctions of 18 February 2034 (23:10 UTC),
// 29 March 2025 (10:58) and 19 March 2026 (01:24), by Turkey's bound; and each
// authority's evening, on conjunctions that fall between two of them: 6
// October 2021 (11:05, after sunset at Singapore, before Sabang's), 6 June 2024
// (12:37, after Sabang's, before Mumbai's), 20 December 2006 (14:00, after
// Mumbai's, before Mecca's) and 9 December 2007 (17:40, after Mecca's, before
// 18:00).
TEST(IslamicFeasts, MonthWindowEdges) {
    const struct {
        const char* source;
        IslamicFeast feast;
        Date day;
        bool ok;
    } cases[] = {
        {"Turkey", F::EidAlAdha, Date(28, M::February, 2034), false},  // Dhu al-Hijja from 19 February: too early
        {"Turkey", F::EidAlAdha, Date(1, M::March, 2034), true},
        {"Turkey", F::EidAlAdha, Date(2, M::March, 2034), true},       // from 21 February, three days on
        {"Turkey", F::EidAlAdha, Date(3, M::March, 2034), false},
        {"Turkey", F::EidAlFitr, Date(29, M::March, 2025), false},     // the conjunction's own day
        {"Turkey", F::EidAlFitr, Date(30, M::March, 2025), true},
        {"Turkey", F::EidAlFitr, Date(1, M::April, 2025), true},
        {"Turkey", F::EidAlFitr, Date(2, M::April, 2025), false},
        {"Turkey", F::EidAlFitr, Date(20, M::March, 2026), true},
        {"Turkey", F::EidAlAdha, Date(20, M::March, 2026), false},     // Shawwal begins then, not Dhu al-Hijja
        {"Turkey", F::EidAlFitr, Date(19, M::April, 2026), false},     // a month late
        {"IDX", F::Mawlid, Date(18, M::October, 2021), true},          // Rabi al-Awwal from 7 October
        {"SGX", F::Mawlid, Date(18, M::October, 2021), false},
        {"SGX", F::Mawlid, Date(19, M::October, 2021), true},
        {"NSE", F::EidAlAdha, Date(16, M::June, 2024), true},          // Dhu al-Hijja from 7 June
        {"IDX", F::EidAlAdha, Date(16, M::June, 2024), false},
        {"IDX", F::EidAlAdha, Date(17, M::June, 2024), true},
        {"Tadawul", F::EidAlAdha, Date(30, M::December, 2006), true},  // Dhu al-Hijja from 21 December
        {"NSE", F::EidAlAdha, Date(30, M::December, 2006), false},
        {"NSE", F::EidAlAdha, Date(31, M::December, 2006), true},
        {"Turkey", F::EidAlAdha, Date(19, M::December, 2007), true},   // Dhu al-Hijja from 10 December
        {MOON_SIGHTING, F::EidAlAdha, Date(19, M::December, 2007), true},
        {"Tadawul", F::EidAlAdha, Date(19, M::December, 2007), false},
        {"Tadawul", F::EidAlAdha, Date(20, M::December, 2007), true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        const Verdict v = check_feast(authority_of(c.source), c.feast, c.day);
        EXPECT_EQ(v.ok, c.ok) << "row " << row << ", " << c.source << ": " << v.why;
    }
}

// The sunsets each authority's bound states, over the year 2024, each range
// within ten minutes of the true one: Mecca's from 14:35 to 16:10 UTC,
// Mumbai's from 12:25 to 13:55, Sabang's from 11:15 to 12:00, Singapore's
// from 10:45 to 11:25; and Mecca's on two days against an
// independent model of the Sun (Meeus's, the one tools/hijri_months.py runs):
// 9 December 2007 at 14:38, 4 July 2016 at 16:07.
TEST(IslamicFeasts, SunsetsOfTheAuthorities) {
    const auto hhmm = [](std::int32_t h, std::int32_t m) { return (h * 60 + m) * MINUTE; };
    const struct {
        double (*sunset)(Date);
        double earliest;
        double latest;
    } places[] = {
        {&mecca_sunset, hhmm(14, 35), hhmm(16, 10)},
        {&mumbai_sunset, hhmm(12, 25), hhmm(13, 55)},
        {&sabang_sunset, hhmm(11, 15), hhmm(12, 0)},
        {&singapore_sunset, hhmm(10, 45), hhmm(11, 25)},
    };
    for (std::size_t p = 0; p < std::size(places); ++p) {
        Date first(1, M::January, 2024);
        Date lo = first;
        Date hi = first;
        const auto time_of_day = [&](Date d) { return places[p].sunset(d) - d.serial_number(); };
        for (Date d = first; d <= Date(31, M::December, 2024); d += 1) {
            if (time_of_day(d) < time_of_day(lo)) lo = d;
            if (time_of_day(d) > time_of_day(hi)) hi = d;
        }
        const std::string range = utc_text(places[p].sunset(lo)) + " to " + utc_text(places[p].sunset(hi));
        EXPECT_GE(time_of_day(lo), places[p].earliest) << "place " << p << ": " << range;
        EXPECT_LE(time_of_day(hi), places[p].latest) << "place " << p << ": " << range;
        EXPECT_LT(time_of_day(lo), places[p].earliest + 10 * MINUTE) << "place " << p << ": " << range;
        EXPECT_GT(time_of_day(hi), places[p].latest - 10 * MINUTE) << "place " << p << ": " << range;
    }
    EXPECT_NEAR(mecca_sunset(Date(9, M::December, 2007)), Date(9, M::December, 2007).serial_number() + hhmm(14, 38),
                1.5 * MINUTE);
    EXPECT_NEAR(mecca_sunset(Date(4, M::July, 2016)), Date(4, M::July, 2016).serial_number() + hhmm(16, 7),
                1.5 * MINUTE);
}

TEST(IslamicFeasts, EveryTabulatedFeastFollowsItsNewMoon) {
    std::int32_t checked = 0;
    for (const Row& r : tabulated_rows()) {
        if (exception_for(r) != nullptr) continue;
        const Authority& authority = authority_of(r.source);
        const Verdict v = check_feast(authority, r.tag.feast, date_of(r.tag.day));
        EXPECT_TRUE(v.ok) << r.source << ", " << v.why << "; the bound: " << authority.bound;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Each exception is still in its table and still fails, so that none outlives
// the row it excuses.
TEST(IslamicFeasts, ExceptionsStillDisagreeWithTheMoon) {
    const std::vector<Row> rows = tabulated_rows();
    for (const Exception& e : EXCEPTIONS) {
        SCOPED_TRACE(::testing::Message() << e.source << ", " << iso(e.day) << ": " << e.reason);
        bool found = false;
        for (const Row& r : rows) found = found || exception_for(r) == &e;
        EXPECT_TRUE(found) << "no longer tabulated: remove the exception";
        EXPECT_FALSE(check_feast(authority_of(e.source), e.feast, e.day).ok)
            << "now agrees with the moon: remove the exception";
    }
}

// The tags name the closings: a tagged feast on a weekday (or the day it is
// kept on) is a holiday of its calendar.
TEST(IslamicFeasts, TaggedFeastsAreClosings) {
    const struct {
        Calendar calendar;
        std::span<const IslamicFeastDate> tags;
    } markets[] = {
        {India::make(), india::islamic_feast_dates()},
        {Indonesia::make(), indonesia::islamic_feast_dates()},
        {Singapore::make(), singapore::islamic_feast_dates()},
    };
    for (const auto& m : markets) {
        for (const IslamicFeastDate& t : m.tags) {
            const Date closed = t.closed.year == 0 ? date_of(t.day) : date_of(t.closed);
            if (m.calendar.is_weekend_on(closed)) continue;
            EXPECT_FALSE(m.calendar.is_business_day(closed))
                << m.calendar.name() << ": " << feast_name(t.feast) << " kept on " << iso(closed);
        }
    }
    // Turkey tags first days, weekend ones too: every weekday of the feast
    // (three of Ramazan Bayramı, four of Kurban Bayramı) closes.
    const Calendar turkey = Turkey::make();
    for (const IslamicFeastDate& t : turkey::islamic_feast_dates()) {
        const std::int32_t length = t.feast == F::EidAlFitr ? 3 : 4;
        for (std::int32_t i = 0; i < length; ++i) {
            const Date d = date_of(t.day) + i;
            if (turkey.is_weekend_on(d) || d.year() > Turkey::LAST_TABULATED_YEAR) continue;
            EXPECT_FALSE(turkey.is_business_day(d))
                << "Turkey: " << feast_name(t.feast) << " of " << iso(date_of(t.day)) << ", day " << i + 1;
        }
    }
    for (const Calendar& calendar : {NorthMacedonia::make(), Uzbekistan::make()}) {
        for (const Row& r : moon_sighting_rows()) {
            const Date d = date_of(r.tag.day);
            if (calendar.is_weekend_on(d)) continue;
            EXPECT_FALSE(calendar.is_business_day(d)) << calendar.name() << ": " << feast_name(r.tag.feast) << " on "
                                                      << iso(d);
        }
    }
}

// A feast whose every possible day is a weekday of a table's years closes its
// market, so its table names it: a row added without its tag is found here.
// The tag may lie a few days off the window; the moon check judges it.
TEST(IslamicFeasts, EveryFeastThatMustCloseIsTagged) {
    const struct Source {
        std::string name;
        std::vector<IslamicFeast> feasts;
        std::int32_t first_year;
        std::int32_t last_year;
        bool weekdays_only;  // only feasts on a weekday are tabulated
    } sources[] = {
        {"Tadawul", {F::EidAlFitr}, SaudiArabia::FIRST_TABULATED_YEAR, 2029, false},
        {"Tadawul", {F::EidAlAdha}, 1998, SaudiArabia::LAST_TABULATED_YEAR, false},
        {"NSE", {F::EidAlFitr, F::EidAlAdha, F::Ashura}, India::FIRST_TABULATED_YEAR, India::LAST_TABULATED_YEAR,
         true},
        {"IDX",
         {F::IslamicNewYear, F::Mawlid, F::IsraMiraj, F::EidAlFitr, F::EidAlAdha},
         Indonesia::FIRST_TABULATED_YEAR,
         Indonesia::LAST_TABULATED_YEAR,
         true},
        {"SGX", {F::EidAlFitr, F::EidAlAdha}, Singapore::FIRST_TABULATED_YEAR, Singapore::LAST_TABULATED_YEAR, true},
        {"Turkey", {F::EidAlFitr, F::EidAlAdha}, Turkey::FIRST_TABULATED_YEAR, Turkey::LAST_TABULATED_YEAR, false},
        {MOON_SIGHTING,
         {F::EidAlFitr, F::EidAlAdha},
         islamicholidays::moon_sighting::FIRST_TABULATED_YEAR,
         islamicholidays::moon_sighting::LAST_TABULATED_YEAR,
         false},
    };
    const std::vector<Row> rows = tabulated_rows();
    for (const Source& s : sources) {
        const Date first(1, M::January, s.first_year);
        const Date last(31, M::December, s.last_year);
        const std::int32_t k0 = nearest_new_moon(first.serial_number()) - 1;
        const std::int32_t k1 = nearest_new_moon(last.serial_number()) + 1;
        for (const IslamicFeast feast : s.feasts) {
            const IslamicMonthDay md = islamic_month_day(feast);
            for (std::int32_t k = k0; k <= k1; ++k) {
                if (islamic_month_begun_by(k) != md.month) continue;
                const MonthWindow w = month_window(authority_of(s.name), k);
                const Date lo = w.earliest + (md.day - 1);
                const Date hi = w.latest + (md.day - 1);
                if (lo < first || hi > last) continue;
                bool must_close = true;
                for (Date d = lo; d <= hi && s.weekdays_only; d += 1)
                    must_close = must_close && d.weekday() != Weekday::Saturday && d.weekday() != Weekday::Sunday;
                if (!must_close) continue;
                std::int32_t tags = 0;
                for (const Row& r : rows) {
                    const Date d = date_of(r.tag.day);
                    tags += r.source == s.name && r.tag.feast == feast && d >= lo - 3 && d <= hi + 3;
                }
                EXPECT_EQ(tags, 1) << s.name << ": " << feast_name(feast) << " between " << iso(lo) << " and "
                                   << iso(hi);
            }
        }
    }
}

// Turkey's rows list the weekdays each feast closes (three days of Ramazan
// Bayramı, four of Kurban Bayramı, with a decreed eve or bridge day here and
// there), apart from the tags of their first days. Whatever those are, some
// first day in the moon's window must have every weekday of its feast closed.
TEST(IslamicFeasts, TurkishClosingsFitTheirNewMoons) {
    const Calendar turkey = Turkey::make();
    const Date first(1, M::January, Turkey::FIRST_TABULATED_YEAR);
    const Date last(31, M::December, Turkey::LAST_TABULATED_YEAR);
    std::int32_t checked = 0;
    for (std::int32_t k = nearest_new_moon(first.serial_number()); k <= nearest_new_moon(last.serial_number());
         ++k) {
        const std::int32_t month = islamic_month_begun_by(k);
        if (month != 10 && month != 12) continue;
        const bool ramazan = month == 10;
        const std::int32_t feast_day = ramazan ? 1 : 10;
        const std::int32_t length = ramazan ? 3 : 4;
        const MonthWindow w = month_window(authority_of("Turkey"), k);
        const Date lo = w.earliest + (feast_day - 1);
        const Date hi = w.latest + (feast_day - 1);
        if (lo < first || hi + (length - 1) > last) continue;
        bool fits = false;
        for (Date start = lo; start <= hi && !fits; start += 1) {
            bool closed = true;
            for (std::int32_t i = 0; i < length; ++i) closed = closed && !turkey.is_business_day(start + i);
            fits = closed;
        }
        EXPECT_TRUE(fits) << (ramazan ? "Ramazan" : "Kurban") << " Bayramı of " << islamic_year_begun_by(k)
                          << " AH: no first day from " << iso(lo) << " to " << iso(hi) << " (conjunction at "
                          << utc_text(w.conjunction) << ") has all its weekdays closed";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace islamic_feasts_test
}  // namespace orvane
