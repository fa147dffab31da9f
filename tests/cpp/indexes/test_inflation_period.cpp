/*
 * Checks the helpers that map a date to its inflation publication period, measure year fractions
 * between such periods and move dates without leaving the supported range. A period is a block of
 * whole months counted from January, and the year fraction in its plain form first replaces both
 * dates by the starts of their blocks. Failures are compared by message text, so rewording an
 * error in the core code breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/indexes/inflation_period.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace inflation_period_test {
namespace {

// In these rows a block of n months starts at month m - (m - 1) % n. For May, n = 2 gives 5 - 0 =
// May, n = 3 gives 5 - 1 = April and n = 4 gives May again; December with n = 6 gives 12 - 5 =
// July. The rows also cover a leap-day end and the last supported day.
TEST(InflationPeriod, WholeMonthsAlignedOnJanuary) {
    struct Case {
        Date date;
        Frequency frequency;
        Date first;
        Date last;
    };
    const Case cases[] = {
        {Date(15, Month::May, 2023), Frequency::Monthly, Date(1, Month::May, 2023), Date(31, Month::May, 2023)},
        {Date(15, Month::May, 2023), Frequency::Bimonthly, Date(1, Month::May, 2023), Date(30, Month::June, 2023)},
        {Date(15, Month::May, 2023), Frequency::Quarterly, Date(1, Month::April, 2023), Date(30, Month::June, 2023)},
        {Date(15, Month::May, 2023), Frequency::EveryFourthMonth, Date(1, Month::May, 2023),
         Date(31, Month::August, 2023)},
        {Date(31, Month::December, 2023), Frequency::Semiannual, Date(1, Month::July, 2023),
         Date(31, Month::December, 2023)},
        {Date(29, Month::February, 2024), Frequency::Annual, Date(1, Month::January, 2024),
         Date(31, Month::December, 2024)},
        {Date(1, Month::February, 2024), Frequency::Monthly, Date(1, Month::February, 2024),
         Date(29, Month::February, 2024)},
        {Date(31, Month::December, 2199), Frequency::Quarterly, Date(1, Month::October, 2199),
         Date(31, Month::December, 2199)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const auto [first, last] = inflation_period(c.date, c.frequency);
        EXPECT_EQ(first, c.first) << fmt("{} {}", c.date, c.frequency);
        EXPECT_EQ(last, c.last) << fmt("{} {}", c.date, c.frequency);
    }
}

// These frequencies do not describe a block of whole months, so the lookup has to fail instead of
// returning a period.
TEST(InflationPeriod, FrequenciesWithoutPublicationPeriodsFail) {
    const Date d(15, Month::May, 2023);
    EXPECT_CORE_ERROR((void)inflation_period(d, Frequency::Weekly), "frequency not handled: Weekly");
    EXPECT_CORE_ERROR((void)inflation_period(d, Frequency::Daily), "frequency not handled: Daily");
    EXPECT_CORE_ERROR((void)inflation_period(d, Frequency::Once), "frequency not handled: Once");
    EXPECT_CORE_ERROR((void)inflation_period(d, Frequency::NoFrequency), "frequency not handled: No-Frequency");
}

TEST(InflationYearFraction, PlainFormMeasuresBetweenPeriodStarts) {
    const DayCounter dc = Actual365Fixed::make();
    const Date d1(20, Month::February, 2023);
    const Date d2(10, Month::May, 2024);
    // With the flag true the raw dates are used, 445 days here. With it false, 20 February and 10
    // May go back to the first days of their blocks, so the result depends on the frequency.
    EXPECT_DOUBLE_EQ(inflation_year_fraction(Frequency::Monthly, true, dc, d1, d2), (d2 - d1) / 365.0);
    // 1 February 2023 to 1 May 2024.
    EXPECT_DOUBLE_EQ(inflation_year_fraction(Frequency::Monthly, false, dc, d1, d2), 455 / 365.0);
    // 1 January 2023 to 1 April 2024.
    EXPECT_DOUBLE_EQ(inflation_year_fraction(Frequency::Quarterly, false, dc, d1, d2), 456 / 365.0);
    EXPECT_CORE_ERROR((void)inflation_year_fraction(Frequency::Weekly, false, dc, d1, d2),
                      "frequency not handled: Weekly");
}

TEST(AdvanceWithinRange, AgreesWithDateArithmeticInsideTheRange) {
    const Date d(31, Month::March, 2024);
    // February 2024 has 29 days, so a month step from the 31st clamps to the month end instead of
    // spilling into March.
    EXPECT_EQ(advance_within_range(d, -1, TimeUnit::Months), Date(29, Month::February, 2024));
    EXPECT_EQ(advance_within_range(d, -1, TimeUnit::Years), Date(31, Month::March, 2023));
    EXPECT_EQ(advance_within_range(d, 2, TimeUnit::Weeks), Date(14, Month::April, 2024));
    EXPECT_EQ(subtract_within_range(d, Period(3, TimeUnit::Months)), Date(31, Month::December, 2023));
    EXPECT_EQ(add_within_range(d, Period(1, TimeUnit::Days)), Date(1, Month::April, 2024));
}

TEST(AdvanceWithinRange, LeavingTheRangeIsACoreErrorWithTheSerial) {
    // The serial in the message is that of the unreachable result, not of the input: 367 - 1 = 366
    // and 109574 + 1 = 109575.
    const auto message = [](long serial) {
        return fmt("Date's serial number ({}) outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]",
                   serial);
    };
    const Date first(1, Month::January, 1901);
    const Date last(31, Month::December, 2199);
    EXPECT_CORE_ERROR((void)advance_within_range(first, -1, TimeUnit::Days), message(366));
    EXPECT_CORE_ERROR((void)advance_within_range(last, 1, TimeUnit::Days), message(109575));
    // 1 December 1900 (the spreadsheet's 29 February 1900 counted).
    EXPECT_CORE_ERROR((void)subtract_within_range(first, Period(1, TimeUnit::Months)), message(336));
    // 15 January 2200.
    EXPECT_CORE_ERROR((void)advance_within_range(Date(15, Month::December, 2199), 1, TimeUnit::Months),
                      message(109589));
    // 15 June 1900 lies 169 days before 1 December 1900, so its serial is 336 - 169 = 167.
    EXPECT_CORE_ERROR((void)advance_within_range(Date(15, Month::June, 1901), -1, TimeUnit::Years), message(167));
}

}  // namespace
}  // namespace inflation_period_test
}  // namespace orvane
