/*
 * Checks the day counts of Thirty360 for each named convention, reached through DayCounter, with
 * tables whose expected values follow 360 × years + 30 × months + days after a convention has
 * adjusted the two day numbers. The first test takes month ends, where the conventions part. The
 * second takes mid-month dates, where they agree. The third builds the rule directly with a
 * termination date, which the table rows do not supply.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/time/daycounters/thirty360.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

// From 29 January to 31 March BondBasis leaves both days alone: 30 × 2 + (31 - 29) = 62. From 30
// January the end day becomes 30, so the result is 60.
TEST(Thirty360, DayCountsByRule) {
    using C = Thirty360::Convention;
    using M = Month;
    // Expected counts are whole days, so one number per row also fixes the year fraction as days /
    // 360.
    struct Case {
        C convention;
        Date d1, d2;
        int days;
    } cases[] = {
        {C::BondBasis, Date(30, M::January, 2024), Date(31, M::March, 2024), 60},
        {C::BondBasis, Date(29, M::January, 2024), Date(31, M::March, 2024), 62},
        {C::BondBasis, Date(31, M::January, 2024), Date(31, M::March, 2024), 60},
        {C::BondBasis, Date(28, M::February, 2023), Date(31, M::March, 2023), 33},
        {C::USA, Date(28, M::February, 2021), Date(31, M::March, 2021), 30},
        {C::USA, Date(28, M::February, 2021), Date(28, M::February, 2022), 360},
        {C::USA, Date(29, M::February, 2024), Date(31, M::March, 2024), 30},
        {C::USA, Date(28, M::February, 2024), Date(31, M::March, 2024), 33},  // not the last day in a leap year
        {C::USA, Date(31, M::January, 2021), Date(28, M::February, 2021), 28},
        {C::USA, Date(15, M::January, 2024), Date(31, M::March, 2024), 76},
        {C::USA, Date(30, M::January, 2024), Date(31, M::March, 2024), 60},
        {C::European, Date(15, M::January, 2024), Date(31, M::March, 2024), 75},
        {C::EurobondBasis, Date(28, M::February, 2023), Date(31, M::March, 2023), 32},
        {C::Italian, Date(28, M::February, 2023), Date(31, M::March, 2023), 30},
        {C::Italian, Date(28, M::February, 2024), Date(31, M::March, 2024), 30},  // any February day above 27
        {C::Italian, Date(15, M::January, 2024), Date(28, M::February, 2024), 45},
        {C::Italian, Date(27, M::February, 2024), Date(31, M::March, 2024), 33},
        {C::ISDA, Date(28, M::February, 2023), Date(31, M::March, 2023), 30},
        {C::ISDA, Date(28, M::February, 2024), Date(31, M::March, 2024), 32},
        {C::ISDA, Date(31, M::January, 2023), Date(28, M::February, 2023), 30},
        {C::German, Date(31, M::January, 2024), Date(29, M::February, 2024), 30},
        {C::NASD, Date(15, M::January, 2024), Date(31, M::March, 2024), 76},
        {C::NASD, Date(30, M::January, 2024), Date(31, M::March, 2024), 60},
        {C::NASD, Date(31, M::January, 2024), Date(31, M::March, 2024), 60},
        {C::NASD, Date(15, M::December, 2023), Date(31, M::December, 2023), 16},  // D2 -> 1, M2 -> 13
        {C::ISMA, Date(1, M::January, 2020), Date(1, M::January, 2025), 1800},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const DayCounter dc = Thirty360::with_convention(c.convention);
        SCOPED_TRACE(fmt("{} {} {}", dc, c.d1, c.d2));
        EXPECT_EQ(dc.day_count(c.d1, c.d2), c.days);
        EXPECT_EQ(dc.year_fraction(c.d1, c.d2), c.days / 360.0);
        // The reference period is passed backwards on purpose: the result must not depend on it.
        EXPECT_EQ(dc.year_fraction_ref(c.d1, c.d2, c.d2, c.d1), c.days / 360.0);
    }
}

// Neither day is a month end, so no adjustment applies: 360 + 30 × 2 + (20 - 15) = 425, and only
// the sign changes on swapping.
TEST(Thirty360, SwappingDatesWithoutMonthEndsNegates) {
    const Date d1(15, Month::January, 2024), d2(20, Month::March, 2025);
    for (int code = 0; code <= 8; ++code) {
        const DayCounter dc = Thirty360::with_convention(static_cast<Thirty360::Convention>(code));
        EXPECT_EQ(dc.day_count(d1, d2), 425) << code;
        EXPECT_EQ(dc.day_count(d2, d1), -425) << code;
        EXPECT_EQ(dc.year_fraction(d1, d1), 0.0) << code;
    }
}

TEST(Thirty360, IsdaKeepsTheTerminationDateUnadjusted) {
    const Date feb_end(28, Month::February, 2023);
    // The same pair of dates gives 30 in the table above, where 28 February is moved to 30. As the
    // termination date it stays 28: 30 + 28 - 30 = 28.
    const DayCounter dc(std::make_shared<const Thirty360>(Thirty360::Rule::ISDA, feb_end));
    EXPECT_EQ(dc.day_count(Date(31, Month::January, 2023), feb_end), 28);
    // the start date is adjusted all the same
    EXPECT_EQ(dc.day_count(feb_end, Date(31, Month::March, 2023)), 30);
}

}  // namespace
}  // namespace orvane
