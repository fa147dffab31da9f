/*
 * Checks the moon-sighting predicates for the two Eid feasts against fixed dates. Two tests scan
 * the whole supported date range through one helper and compare the complete result with a list,
 * so a missing date fails as surely as an extra one. The last test pins single dates around the
 * edges and the first and last tabulated years.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/time/calendars/islamic_holidays.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace islamic_holidays_test {

using market_calendar_test::iso;
namespace moon = islamicholidays::moon_sighting;
using M = Month;

// Every date on which the predicate holds, over the whole date range.
template <class Predicate>
std::vector<std::string> all_dates(Predicate is_feast) {
    std::vector<std::string> out;
    // Both ends are included, and serials ascend, so expected lists must be in date order. Most
    // dates lie outside the tabulated years, where a predicate has to answer false rather than
    // fail.
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; ++s)
        if (is_feast(Date::from_serial(s))) out.push_back(iso(Date::from_serial(s)));
    return out;
}

TEST(IslamicHolidays, EidAlFitrTable) {
    // Sixteen dates cover fifteen years: the lunar year is shorter than the solar one, so 2
    // January 2033 plus 355 days gives a second feast on 23 December 2033.
    EXPECT_EQ(all_dates(moon::is_eid_al_fitr),
              (std::vector<std::string>{"2026-03-20", "2027-03-09", "2028-02-26", "2029-02-14", "2030-02-04",
                                        "2031-01-24", "2032-01-14", "2033-01-02", "2033-12-23", "2034-12-12",
                                        "2035-12-01", "2036-11-19", "2037-11-08", "2038-10-29", "2039-10-19",
                                        "2040-10-07"}));
}

TEST(IslamicHolidays, EidAlAdhaTable) {
    // Here the doubled year is 2039, with feasts on 5 January and 26 December.
    EXPECT_EQ(all_dates(moon::is_eid_al_adha),
              (std::vector<std::string>{"2026-05-27", "2027-05-16", "2028-05-05", "2029-04-24", "2030-04-13",
                                        "2031-04-02", "2032-03-22", "2033-03-11", "2034-03-01", "2035-02-18",
                                        "2036-02-08", "2037-01-27", "2038-01-16", "2039-01-05", "2039-12-26",
                                        "2040-12-14"}));
}

TEST(IslamicHolidays, SampleDates) {
    EXPECT_TRUE(moon::is_eid_al_fitr(Date(20, M::March, 2026)));
    EXPECT_TRUE(moon::is_eid_al_fitr(Date(2, M::January, 2033)));
    EXPECT_TRUE(moon::is_eid_al_fitr(Date(23, M::December, 2033)));
    // Only the first day of the feast matches, not the day after.
    EXPECT_FALSE(moon::is_eid_al_fitr(Date(21, M::March, 2026)));
    EXPECT_FALSE(moon::is_eid_al_fitr(Date(30, M::March, 2025)));  // before the tables
    EXPECT_TRUE(moon::is_eid_al_adha(Date(26, M::December, 2039)));
    // The conjunction of 18 February 2034, 23:10 UTC, starts Dhu al-Hijja on
    // 20 February at the earliest: the feast cannot come before 1 March.
    EXPECT_FALSE(moon::is_eid_al_adha(Date(28, M::February, 2034)));
    EXPECT_TRUE(moon::is_eid_al_adha(Date(1, M::March, 2034)));
    // This is Eid al-Fitr's date in 2026, so it catches the two feasts being mixed up.
    EXPECT_FALSE(moon::is_eid_al_adha(Date(20, M::March, 2026)));
    // Extending the tables means changing these bounds and both lists above together.
    EXPECT_EQ(moon::FIRST_TABULATED_YEAR, 2026);
    EXPECT_EQ(moon::LAST_TABULATED_YEAR, 2040);
}

}  // namespace islamic_holidays_test
}  // namespace orvane
