/*
 * Checks that days are counted as they fall and divided by 365 whatever the length of the year.
 */
#include <gtest/gtest.h>

#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane {
namespace {

TEST(Actual365Fixed, CountsAndFractions) {
    const DayCounter dc = Actual365Fixed::make();
    struct Case {
        Date d1, d2;
        int days;
    } cases[] = {
        {Date(1, Month::January, 2024), Date(1, Month::January, 2025), 366},
        {Date(1, Month::January, 2025), Date(1, Month::January, 2024), -366},
        {Date(5, Month::March, 2024), Date(5, Month::March, 2024), 0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(dc.day_count(c.d1, c.d2), c.days);
        // The divisor stays 365 in a leap year, so 1 January 2024 to 1 January 2025 gives 366 /
        // 365, slightly more than one year.
        EXPECT_EQ(dc.year_fraction(c.d1, c.d2), c.days / 365.0);
    }
}

}  // namespace
}  // namespace orvane
