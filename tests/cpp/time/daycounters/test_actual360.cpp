/*
 * Checks the day count and year fraction over 360 days, with and without the last day included,
 * for forward, reversed, empty and very long ranges. One table serves both counters, as the second
 * must give one day more in every row.
 */
#include <gtest/gtest.h>

#include "core/time/daycounters/actual360.hpp"

namespace orvane {
namespace {

TEST(Actual360, CountsAndFractions) {
    const DayCounter plain = Actual360::make();
    const DayCounter inc = Actual360::with_last_day(true);
    struct Case {
        Date d1, d2;
        int days;
    } cases[] = {
        {Date(1, Month::January, 2024), Date(1, Month::April, 2024), 91},
        {Date(1, Month::April, 2024), Date(1, Month::January, 2024), -91},
        {Date(5, Month::March, 2024), Date(5, Month::March, 2024), 0},
        {Date(1, Month::January, 1901), Date(31, Month::December, 2199), 109207},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(plain.day_count(c.d1, c.d2), c.days);
        // Exact equality is fine here because both sides come from one division of the same whole
        // number.
        EXPECT_EQ(plain.year_fraction(c.d1, c.d2), c.days / 360.0);
        // the last day is added whatever the order of the dates
        EXPECT_EQ(inc.day_count(c.d1, c.d2), c.days + 1);
        // The extra day is not mirrored for reversed dates: -91 becomes -90, not -92, and an empty
        // range counts as 1.
        EXPECT_EQ(inc.year_fraction(c.d1, c.d2), (c.days + 1) / 360.0);
        // reference dates play no part
        EXPECT_EQ(plain.year_fraction_ref(c.d1, c.d2, Date(1, Month::June, 2020), Date(1, Month::July, 2020)),
                  c.days / 360.0);
    }
}

}  // namespace
}  // namespace orvane
