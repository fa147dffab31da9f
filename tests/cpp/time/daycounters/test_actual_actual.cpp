/*
 * Checks three ways to turn actual days into a fraction of a year: by calendar year, by whole
 * years counted back from the end, and by reference periods. Expected values are written as sums
 * of fractions, so a row shows how its days are split and which divisor each part gets. Swapped
 * dates must give the negated result in all three; empty ranges pass as well because -0.0 equals
 * 0.0. The last test covers reference dates that must be refused.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/time/daycounters/actual_actual.hpp"
#include "support/format.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using M = Month;

TEST(ActualActual, Isda) {
    const DayCounter dc = ActualActual::with_convention(ActualActual::Convention::ISDA);
    // Days are divided by the length of the calendar year they lie in. From 1 July 2019 to 1 July
    // 2020, 184 days fall in 2019 and 182 in the leap year 2020. The night from 31 December 2020
    // to 1 January 2021 belongs to 2020, hence 1 / 366.
    struct Case {
        Date d1, d2;
        double expected;
    } cases[] = {
        {Date(1, M::July, 2019), Date(1, M::July, 2020), 184.0 / 365.0 + 182.0 / 366.0},
        {Date(1, M::July, 2019), Date(1, M::July, 2022), (184.0 / 365.0 + 2.0) + 181.0 / 365.0},
        {Date(1, M::March, 2020), Date(1, M::April, 2020), 31.0 / 366.0},
        {Date(1, M::March, 2021), Date(1, M::April, 2021), 31.0 / 365.0},
        {Date(31, M::December, 2020), Date(1, M::January, 2021), 1.0 / 366.0},
        {Date(1, M::January, 2024), Date(1, M::January, 2025), 1.0},
        {Date(5, M::March, 2024), Date(5, M::March, 2024), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("{} {}", c.d1, c.d2));
        // Equality is exact, so the parts must be added in the order the table uses; the brackets
        // in the second row keep that order.
        EXPECT_EQ(dc.year_fraction(c.d1, c.d2), c.expected);
        EXPECT_EQ(dc.year_fraction(c.d2, c.d1), -c.expected);
        EXPECT_EQ(dc.day_count(c.d1, c.d2), c.d2 - c.d1);
    }
}

TEST(ActualActual, Afb) {
    const DayCounter dc = ActualActual::with_convention(ActualActual::Convention::AFB);
    // After the whole years are taken off the end, the rest is divided by 366 if it contains 29
    // February and by 365 if not. From 1 June 2022 to 1 March 2024, one year leads back to 1 March
    // 2023 and leaves 273 days without a leap day.
    struct Case {
        Date d1, d2;
        double expected;
    } cases[] = {
        // 28 Feb 2020 steps back to 29 Feb 2020, then to 28 Feb 2019 = d1
        {Date(28, M::February, 2019), Date(28, M::February, 2021), 2.0},
        {Date(1, M::January, 2024), Date(1, M::January, 2025), 1.0},
        {Date(1, M::February, 2024), Date(1, M::April, 2024), 60.0 / 366.0},
        {Date(1, M::February, 2023), Date(1, M::April, 2023), 59.0 / 365.0},
        {Date(1, M::June, 2023), Date(1, M::March, 2024), 274.0 / 366.0},
        {Date(1, M::February, 2024), Date(1, M::January, 2025), 335.0 / 366.0},
        {Date(1, M::March, 2024), Date(1, M::January, 2025), 306.0 / 365.0},
        {Date(1, M::June, 2022), Date(1, M::March, 2024), 1.0 + 273.0 / 365.0},  // the rest lies in 2022-2023
        // whole years stop at the range's first year instead of stepping into 1900
        {Date(1, M::January, 1901), Date(1, M::June, 1901), 151.0 / 365.0},
        {Date(1, M::January, 1901), Date(1, M::June, 1902), 1.0 + 151.0 / 365.0},
        {Date(5, M::March, 2024), Date(5, M::March, 2024), 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("{} {}", c.d1, c.d2));
        EXPECT_EQ(dc.year_fraction(c.d1, c.d2), c.expected);
        EXPECT_EQ(dc.year_fraction(c.d2, c.d1), -c.expected);
    }
}

TEST(ActualActual, Isma) {
    const DayCounter dc = ActualActual::with_convention(ActualActual::Convention::ISMA);
    const std::optional<Date> none;
    // The reference period stands for a whole number of months, and days count as a share of it.
    // 15 February to 15 August 2024 has 182 days and stands for half a year, so 167 of them give
    // 0.5 * 167 / 182. Days outside it are measured against the neighbouring period, which has its
    // own length, such as 184 or 181 days.
    struct Case {
        Date d1, d2;
        std::optional<Date> rs, re;
        double expected;
    } cases[] = {
        // without reference dates the period is [d1, d2] itself: 91 days round to 3 months
        {Date(1, M::January, 2024), Date(1, M::April, 2024), none, none, 0.25},
        {Date(15, M::February, 2024), Date(15, M::August, 2024), Date(15, M::February, 2024),
         Date(15, M::August, 2024), 0.5},
        // short first coupon
        {Date(1, M::March, 2024), Date(15, M::August, 2024), Date(15, M::February, 2024),
         Date(15, M::August, 2024), 0.5 * 167.0 / 182.0},
        // long first coupon: split at the reference start
        {Date(15, M::November, 2023), Date(15, M::August, 2024), Date(15, M::February, 2024),
         Date(15, M::August, 2024), 0.5 * 92.0 / 184.0 + 0.5},
        // entirely before the reference period: the period moves back one step
        {Date(1, M::January, 2024), Date(1, M::February, 2024), Date(15, M::February, 2024),
         Date(15, M::August, 2024), 0.5 * 31.0 / 184.0},
        // past the reference end: whole periods, then a part of the next
        {Date(15, M::February, 2024), Date(25, M::February, 2025), Date(15, M::February, 2024),
         Date(15, M::August, 2024), 1.0 + 0.5 * 10.0 / 181.0},
        // a reference period of 15 days or less falls back to a year from d1
        {Date(5, M::January, 2024), Date(8, M::January, 2024), Date(1, M::January, 2024),
         Date(10, M::January, 2024), 3.0 / 366.0},
        {Date(5, M::January, 2024), Date(8, M::January, 2024), none, none, 3.0 / 366.0},
        // ... except in the range's last year, where that year does not exist
        {Date(1, M::December, 2199), Date(10, M::December, 2199), none, none, 9.0 / 365.0},
        {Date(5, M::March, 2024), Date(5, M::March, 2024), none, none, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt("{} {}", c.d1, c.d2));
        // A few units of rounding are allowed, since the products and sums may be evaluated in
        // another order than in the table.
        EXPECT_DOUBLE_EQ(dc.year_fraction_ref(c.d1, c.d2, c.rs, c.re), c.expected);
        // Only d1 and d2 are swapped; the reference dates keep their order. Both sides come from
        // the same function, so exact equality can be asked for.
        EXPECT_EQ(dc.year_fraction_ref(c.d2, c.d1, c.rs, c.re), -dc.year_fraction_ref(c.d1, c.d2, c.rs, c.re));
    }
}

TEST(ActualActual, IsmaRefusesInconsistentReferenceDates) {
    // Bond is used here while the expected messages name ISMA, so the test also ties that
    // convention to the ISMA checks.
    const DayCounter dc = ActualActual::with_convention(ActualActual::Convention::Bond);
    const Date feb(15, M::February, 2024), aug(15, M::August, 2024);
    EXPECT_FATAL((void)dc.year_fraction_ref(Date(1, M::March, 2024), Date(1, M::April, 2024), aug, feb),
                 "invalid reference period for Actual/Actual (ISMA)");
    // An empty reference period is refused just like the reversed one above, as it has no length
    // to divide by.
    EXPECT_FATAL((void)dc.year_fraction_ref(Date(1, M::March, 2024), Date(1, M::April, 2024), feb, feb),
                 "invalid reference period for Actual/Actual (ISMA)");
    // Dates wholly after the reference period are refused, although the table above accepts dates
    // wholly before it.
    EXPECT_FATAL((void)dc.year_fraction_ref(Date(1, M::September, 2024), Date(1, M::October, 2024), feb, aug),
                 "invalid reference period for Actual/Actual (ISMA)");
    // Here the dates overrun the reference period at both ends, 1 January before 15 February and 1
    // September after 15 August. Overrunning one end is accepted.
    EXPECT_FATAL((void)dc.year_fraction_ref(Date(1, M::January, 2024), Date(1, M::September, 2024), feb, aug),
                 "invalid dates: d1 < ref_period_start < ref_period_end < d2");
}

}  // namespace
}  // namespace orvane
