/*
 * Checks seven United States calendars that share many holidays but differ in which ones they
 * keep, how they move them off a weekend and which special closings they add. Full lists cover
 * chosen years, a table of single dates covers the edges of the rules, and loops over long ranges
 * check how the markets relate. Libor impact is tested as settlement with exceptions and SOFR as
 * the bond market with exceptions, so a rule changed in one of a pair must change in the other
 * too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/time/calendars/easter.hpp"
#include "core/time/calendars/united_states.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/time/calendars/market_calendar_test_support.hpp"

namespace orvane {
namespace unitedstates_test {

using market_calendar_test::iso;
using market_calendar_test::weekday_holidays;
using unitedstates::Market;
using M = Month;

// Tests that must hold in every market loop over this list. A market added to the enum is not
// covered until it is added here, and the name test then needs a new entry as well.
constexpr Market ALL_MARKETS[] = {Market::Settlement,   Market::Nyse,           Market::GovernmentBond,
                                  Market::Nerc,         Market::LiborImpact,    Market::FederalReserve,
                                  Market::Sofr};

TEST(UnitedStates, MarketNames) {
    // Names are looked up by the numeric value of the enum, not by the position in ALL_MARKETS, so
    // this array must follow the enum's values from 0. It holds seven names; a market with the
    // value 7 would read past its end.
    const char* names[] = {"US settlement",
                           "New York stock exchange",
                           "US government bond market",
                           "North American Energy Reliability Council",
                           "US with Libor impact",
                           "Federal Reserve Bankwire System",
                           "SOFR fixing calendar"};
    for (const Market m : ALL_MARKETS) EXPECT_EQ(UnitedStates::make(m).name(), names[static_cast<int>(m)]);
}

TEST(UnitedStates, Holidays2024) {
    // Three markets can share this list because no fixed-date holiday falls on a weekend in 2024:
    // 4 July is a Thursday and 11 November a Monday. In other years they part, as settlement and
    // the Federal Reserve do on 10 November 2023 in the table further down.
    const std::vector<std::string> settlement = {"2024-01-01", "2024-01-15", "2024-02-19", "2024-05-27",
                                                 "2024-06-19", "2024-07-04", "2024-09-02", "2024-10-14",
                                                 "2024-11-11", "2024-11-28", "2024-12-25"};
    // The settlement list plus Good Friday, 29 March. SOFR can use it as well only because that
    // Good Friday lies in March; one on 1 to 7 April would close SOFR and leave the bond market
    // open.
    const std::vector<std::string> bonds = {"2024-01-01", "2024-01-15", "2024-02-19", "2024-03-29",
                                            "2024-05-27", "2024-06-19", "2024-07-04", "2024-09-02",
                                            "2024-10-14", "2024-11-11", "2024-11-28", "2024-12-25"};
    // The two markets with lists of their own drop holidays: the NYSE closes on Good Friday but
    // trades on 14 October and 11 November, and NERC keeps only six days.
    const struct {
        Market market;
        std::vector<std::string> holidays;
    } cases[] = {
        {Market::Settlement, settlement},
        {Market::LiborImpact, settlement},
        {Market::FederalReserve, settlement},
        {Market::GovernmentBond, bonds},
        {Market::Sofr, bonds},
        {Market::Nyse,
         {"2024-01-01", "2024-01-15", "2024-02-19", "2024-03-29", "2024-05-27", "2024-06-19", "2024-07-04",
          "2024-09-02", "2024-11-28", "2024-12-25"}},
        {Market::Nerc, {"2024-01-01", "2024-05-27", "2024-07-04", "2024-09-02", "2024-11-28", "2024-12-25"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const Calendar cal = UnitedStates::make(c.market);
        // The year is fixed to 2024 for every row, so the market name is what tells the failures
        // apart.
        EXPECT_EQ(weekday_holidays(cal, 2024), c.holidays) << cal.name();
    }
}

// Published lists: the 2025 NYSE closings (with the national day of mourning
// of 9 January) and the 2022 settlement holidays (the first Juneteenth; New
// Year's Day 2022 observed on Friday 31 December 2021).
TEST(UnitedStates, PublishedHolidayLists) {
    // Every date but 9 January follows from a yearly rule. That one is a single closing, and it
    // stands in the list of special closings below too.
    EXPECT_EQ(weekday_holidays(UnitedStates::make(Market::Nyse), 2025),
              (std::vector<std::string>{"2025-01-01", "2025-01-09", "2025-01-20", "2025-02-17", "2025-04-18",
                                        "2025-05-26", "2025-06-19", "2025-07-04", "2025-09-01", "2025-11-27",
                                        "2025-12-25"}));
    // The list starts on 17 January because 1 January 2022 is a Saturday and its day off falls in
    // the year before. Holidays on a Sunday move forward instead: 19 June to Monday 20 June and 25
    // December to Monday 26 December.
    EXPECT_EQ(weekday_holidays(UnitedStates::make(Market::Settlement), 2022),
              (std::vector<std::string>{"2022-01-17", "2022-02-21", "2022-05-30", "2022-06-20", "2022-07-04",
                                        "2022-09-05", "2022-10-10", "2022-11-11", "2022-11-24", "2022-12-26"}));
    // The last entry is the right one to look at only while the list is in date order, and back()
    // needs a list that is not empty.
    EXPECT_EQ(weekday_holidays(UnitedStates::make(Market::Settlement), 2021).back(), "2021-12-31");
}

TEST(UnitedStates, BusinessDaysByMarket) {
    constexpr Market S = Market::Settlement, NY = Market::Nyse, GB = Market::GovernmentBond, NE = Market::Nerc,
                     LI = Market::LiborImpact, FR = Market::FederalReserve, SO = Market::Sofr;
    // The rows work in groups. The same date in several markets shows which of them move a
    // holiday, and dates on both sides of a start year show when a rule begins. For example, 4
    // July is a Saturday in both 2009 and 2020, but Libor impact closes on Friday 3 July only in
    // 2009, since its exception starts in 2015. For NYSE election days, 1972 and 1980 are closed
    // while 1973 and 1984 are open.
    const struct Case {
        Date date;
        Market market;
        bool business;
    } cases[] = {
        // New Year's Day on a Saturday: only settlement (and Libor impact) close the Friday before.
        {Date(31, M::December, 2021), S, false},
        {Date(31, M::December, 2021), LI, false},
        {Date(31, M::December, 2021), NY, true},
        {Date(31, M::December, 2021), GB, true},
        {Date(31, M::December, 2021), SO, true},
        {Date(31, M::December, 2021), NE, true},
        {Date(31, M::December, 2021), FR, true},
        // Good Friday on 1..7 April trades in the bond market from 1996.
        {Date(2, M::April, 2021), GB, true},
        {Date(2, M::April, 2021), SO, false},
        {Date(2, M::April, 2021), NY, false},
        {Date(7, M::April, 2023), GB, true},
        {Date(7, M::April, 2023), SO, false},
        {Date(14, M::April, 1995), GB, false},
        {Date(1, M::April, 1994), GB, false},  // before 1996 every Good Friday
        {Date(29, M::March, 2024), GB, false},
        {Date(29, M::March, 2024), S, true},
        // Veterans Day on a Saturday: Friday before for settlement, no move elsewhere.
        {Date(10, M::November, 2023), S, false},
        {Date(10, M::November, 2023), GB, true},
        {Date(10, M::November, 2023), FR, true},
        {Date(12, M::November, 2018), GB, false},  // on a Sunday: Monday after
        {Date(12, M::November, 2018), FR, false},
        {Date(27, M::October, 1975), S, false},
        {Date(11, M::November, 1975), S, true},
        {Date(27, M::October, 1975), FR, false},
        // Juneteenth from 2022.
        {Date(20, M::June, 2022), S, false},
        {Date(20, M::June, 2022), NY, false},
        {Date(20, M::June, 2022), GB, false},
        {Date(20, M::June, 2022), FR, false},
        {Date(20, M::June, 2022), NE, true},
        {Date(18, M::June, 2021), S, true},
        {Date(18, M::June, 2021), NY, true},
        {Date(18, M::June, 2021), GB, true},
        {Date(18, M::June, 2021), NE, true},
        {Date(18, M::June, 2021), LI, true},
        {Date(18, M::June, 2021), FR, true},
        {Date(18, M::June, 2021), SO, true},
        {Date(18, M::June, 2027), S, false},   // 19 June 2027 is a Saturday
        {Date(18, M::June, 2027), FR, true},
        // Independence Day moved off a weekend.
        {Date(5, M::July, 2021), S, false},
        {Date(5, M::July, 2021), LI, true},
        {Date(5, M::July, 2010), S, false},
        {Date(5, M::July, 2010), LI, false},
        {Date(3, M::July, 2020), S, false},
        {Date(3, M::July, 2020), LI, true},
        {Date(3, M::July, 2009), LI, false},
        {Date(3, M::July, 2020), NE, true},
        {Date(3, M::July, 2020), FR, true},
        {Date(5, M::July, 2021), NE, false},
        // NYSE history: the 1968 paperwork Wednesdays, election days, special closings.
        {Date(11, M::June, 1968), NY, true},
        {Date(12, M::June, 1968), NY, false},
        {Date(5, M::June, 1968), NY, true},
        {Date(25, M::December, 1968), NY, false},
        {Date(1, M::January, 1969), NY, false},
        {Date(8, M::January, 1969), NY, true},
        {Date(5, M::November, 1968), NY, false},
        {Date(7, M::November, 1972), NY, false},
        {Date(6, M::November, 1973), NY, true},
        // 1 November 1904 was a Tuesday: election day was the 8th
        {Date(1, M::November, 1904), NY, true},
        {Date(8, M::November, 1904), NY, false},
        {Date(8, M::November, 1960), NY, false},
        {Date(4, M::November, 1980), NY, false},
        {Date(6, M::November, 1984), NY, true},
        {Date(5, M::November, 1968), S, true},
        {Date(11, M::September, 2001), NY, false},
        {Date(11, M::September, 2001), S, true},
        {Date(10, M::September, 2001), NY, true},
        {Date(17, M::September, 2001), NY, true},
        {Date(30, M::October, 2012), GB, false},
        {Date(29, M::October, 2012), GB, true},
        {Date(29, M::October, 2012), NY, false},
        // Martin Luther King's birthday.
        {Date(19, M::January, 1998), NY, false},
        {Date(20, M::January, 1997), NY, true},
        {Date(17, M::January, 1983), S, false},
        {Date(18, M::January, 1982), S, true},
        // Before 1971: Washington's birthday and Memorial Day on their dates.
        {Date(21, M::February, 1969), S, false},  // 22 February 1969 is a Saturday
        {Date(23, M::February, 1970), S, false},  // 22 February 1970 is a Sunday
        {Date(16, M::February, 1970), S, true},
        {Date(15, M::February, 1971), S, false},
        {Date(29, M::May, 1970), S, false},  // 30 May 1970 is a Saturday
        {Date(25, M::May, 1970), S, true},
        {Date(31, M::May, 1971), S, false},
        {Date(12, M::October, 1970), S, true},  // Columbus Day from 1971
        {Date(11, M::October, 1971), S, false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The calendar is made inside the loop because the market changes from row to row.
        const Calendar cal = UnitedStates::make(c.market);
        EXPECT_EQ(cal.is_business_day(c.date), c.business) << cal.name() << " on " << iso(c.date);
    }
}

TEST(UnitedStates, NyseSpecialClosings) {
    // Every date here is a weekday, and a new one must be too: a Saturday or Sunday is closed
    // anyway, so it would pass without any special closing behind it.
    const Date closings[] = {
        Date(24, M::December, 1954), Date(24, M::December, 1956), Date(26, M::December, 1958),
        Date(29, M::May, 1961),      Date(25, M::November, 1963), Date(24, M::December, 1965),
        Date(9, M::April, 1968),     Date(5, M::July, 1968),      Date(10, M::February, 1969),
        Date(31, M::March, 1969),    Date(21, M::July, 1969),     Date(28, M::December, 1972),
        Date(25, M::January, 1973),  Date(14, M::July, 1977),     Date(27, M::September, 1985),
        Date(27, M::April, 1994),    Date(11, M::September, 2001), Date(12, M::September, 2001),
        Date(13, M::September, 2001), Date(14, M::September, 2001), Date(11, M::June, 2004),
        Date(2, M::January, 2007),   Date(29, M::October, 2012),  Date(30, M::October, 2012),
        Date(5, M::December, 2018),  Date(9, M::January, 2025),
    };
    const Calendar nyse = UnitedStates::make(Market::Nyse);
    for (const Date d : closings) EXPECT_FALSE(nyse.is_business_day(d)) << iso(d);
    // Only these three of the closings above are expected of the bond market. Monday 29 October
    // 2012 is left out on purpose: the table above expects bonds to trade that day while the NYSE
    // is closed.
    const Date bond_closings[] = {Date(11, M::June, 2004), Date(30, M::October, 2012), Date(5, M::December, 2018)};
    const Calendar bonds = UnitedStates::make(Market::GovernmentBond);
    for (const Date d : bond_closings) EXPECT_FALSE(bonds.is_business_day(d)) << iso(d);
}

// From 1996 a Good Friday on 1..7 April is a bond-market business day; every
// other Good Friday is a holiday; the SOFR calendar closes on every one.
TEST(UnitedStates, GovernmentBondGoodFridays) {
    const Calendar bonds = UnitedStates::make(Market::GovernmentBond);
    const Calendar sofr = UnitedStates::make(Market::Sofr);
    for (std::int32_t y = Date::MIN_YEAR; y <= Date::MAX_YEAR; ++y) {
        // easter_monday gives a day of the year counted from 1. Good Friday is three days earlier,
        // and one more is taken off because 1 January is itself day 1. In 2024 Easter Monday is
        // day 92, so 88 days are added to 1 January, which gives 29 March.
        const Date good_friday = Date(1, M::January, y) + (easter_monday(y) - 4);
        // The seventh still counts as early, so 7 April 2023 is open for bonds, while a Good
        // Friday on 8 April would be a holiday.
        const bool early_april = good_friday.month() == M::April && good_friday.day_of_month() <= 7;
        // One comparison checks both directions. 2 April 2021 must be open; 1 April 1994 must be
        // closed because of its year, and 29 March 2024 because of its month.
        EXPECT_EQ(bonds.is_business_day(good_friday), y >= 1996 && early_april) << iso(good_friday);
        EXPECT_FALSE(sofr.is_business_day(good_friday)) << iso(good_friday);
    }
}

// Libor impact differs from settlement only on Friday 3 and Monday 5 July
// from 2015; SOFR from the bond market only on Good Friday.
TEST(UnitedStates, DerivedMarketsDifferOnlyByTheirExceptions) {
    const Calendar settlement = UnitedStates::make(Market::Settlement);
    const Calendar libor = UnitedStates::make(Market::LiborImpact);
    const Calendar bonds = UnitedStates::make(Market::GovernmentBond);
    const Calendar sofr = UnitedStates::make(Market::Sofr);
    // Only differences that break the stated exceptions go into these lists, so both must be empty
    // after the loop.
    std::vector<std::string> libor_diffs, sofr_diffs;
    for (std::int32_t s = Date::MIN_SERIAL; s <= Date::MAX_SERIAL; ++s) {
        const Date d = Date::from_serial(s);
        if (settlement.is_business_day(d) != libor.is_business_day(d)) {
            // Friday 3 July means that 4 July is a Saturday, and Monday 5 July that it is a
            // Sunday. The weekday tests are needed because on other weekdays these two dates are
            // no substitute for the holiday.
            const bool expected = d.year() >= 2015 && d.month() == M::July &&
                                  ((d.day_of_month() == 3 && d.weekday() == Weekday::Friday) ||
                                   (d.day_of_month() == 5 && d.weekday() == Weekday::Monday));
            // The direction counts as well as the date: on an allowed date Libor impact must be
            // the open calendar and settlement the closed one.
            if (!expected || !libor.is_business_day(d)) libor_diffs.push_back(iso(d));
        }
        if (bonds.is_business_day(d) != sofr.is_business_day(d)) {
            // The same day as in the Good Friday test, but compared as a day of the year, so three
            // is subtracted and not four. In 2024 that is 92 - 3 = 89, which is 29 March.
            const bool good_friday = d.day_of_year() == easter_monday(d.year()) - 3;
            // Here the derived calendar must be the closed one, the reverse of the Libor case.
            if (!good_friday || sofr.is_business_day(d)) sofr_diffs.push_back(iso(d));
        }
    }
    EXPECT_EQ(libor_diffs, std::vector<std::string>{});
    EXPECT_EQ(sofr_diffs, std::vector<std::string>{});
    // The loop would also pass if Libor impact never differed from settlement at all. This pair of
    // checks makes sure that the exception really takes effect in its first year.
    EXPECT_TRUE(libor.is_business_day(Date(3, M::July, 2015)));  // 4 July 2015 is a Saturday
    EXPECT_FALSE(settlement.is_business_day(Date(3, M::July, 2015)));
}

TEST(UnitedStates, WeekendIsSaturdayAndSunday) {
    for (const Market m : ALL_MARKETS)
        market_calendar_test::expect_saturday_sunday_weekend_everywhere(UnitedStates::make(m));
}

TEST(UnitedStates, ModuleFunctionsMatchTheirMarkets) {
    const Calendar settlement = UnitedStates::make(Market::Settlement);
    const Calendar bonds = UnitedStates::make(Market::GovernmentBond);
    // These six years include cases that are easy to get wrong: the New Year holiday observed on
    // 31 December 2021, the first Juneteenth in 2022, and the early Good Fridays of 2021 and 2023
    // on which bonds trade.
    const Date first(1, M::January, 2020), last(31, M::December, 2025);
    for (std::int32_t s = first.serial_number(); s <= last.serial_number(); ++s) {
        const Date d = Date::from_serial(s);
        // Weekends are in the range too, so the free functions must themselves return false on
        // them and cannot leave that to the calendar.
        EXPECT_EQ(unitedstates::settlement_is_business_day(d), settlement.is_business_day(d)) << iso(d);
        EXPECT_EQ(unitedstates::government_bond_is_business_day(d), bonds.is_business_day(d)) << iso(d);
    }
}

TEST(UnitedStates, NullDateIsAFault) {
    // A default-constructed Date is the null date. Asking about it must throw FatalError, not
    // answer true or false, so that an unset date cannot pass for a holiday. The cast discards the
    // unused result.
    EXPECT_THROW((void)UnitedStates::make(Market::Nyse).is_business_day(Date()), FatalError);
}

}  // namespace unitedstates_test
}  // namespace orvane
