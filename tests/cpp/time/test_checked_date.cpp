/*
 * Checks the two checked date additions, which return an ordinary Date while the result is in
 * range and otherwise raise an error naming the serial they would have reached. Both ends of the
 * range are crossed, by days, weeks, months and years.
 */
#include "core/time/checked_date.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/time/time_unit.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace checked_date_test {
namespace {

// Takes 64 bits because a reported serial may not fit in 32.
std::string out_of_range(std::int64_t serial) {
    return "Date's serial number (" + std::to_string(serial) +
           ") outside allowed range [367-109574], i.e. [1901-01-01, 2199-12-31]";
}

TEST(CheckedDate, StepsInsideTheRangeAreDateArithmetic) {
    const Date d(31, Month::January, 2024);
    EXPECT_EQ(checked_add_days(d, 30), d + 30);
    EXPECT_EQ(checked_add(d, Period(1, TimeUnit::Months)), Date(29, Month::February, 2024));
    EXPECT_EQ(checked_add(d, Period(-2, TimeUnit::Weeks)), d - 14);
    EXPECT_EQ(checked_add(d, Period(175, TimeUnit::Years)), Date(31, Month::January, 2199));
    EXPECT_EQ(checked_add_days(Date(31, Month::December, 2199), 0), Date(31, Month::December, 2199));
}

// Month and year steps also report a serial, so it must be worked out past the range: 20 March
// 2200 is 109574 + 31 + 28 + 20 = 109653.
TEST(CheckedDate, StepsOutOfTheRangeNameTheSerialTheyReach) {
    struct Case {
        Date from;
        Period step;
        std::int64_t serial;
    };
    const Case cases[] = {
        {Date(31, Month::December, 2199), Period(1, TimeUnit::Days), 109575},
        {Date(1, Month::January, 1901), Period(-1, TimeUnit::Weeks), 360},
        // 30 November 2199 + 3 months: 28 February 2200 (not a leap year)
        {Date(30, Month::November, 2199), Period(3, TimeUnit::Months), 109633},
        {Date(20, Month::March, 2195), Period(5, TimeUnit::Years), 109653},
        {Date(1, Month::March, 1901), Period(-3, TimeUnit::Months), 336},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)checked_add(c.from, c.step), out_of_range(c.serial));
    }
    // The offset is too large for 32 bits; a narrowed count would yield a different serial in the
    // message.
    EXPECT_CORE_ERROR((void)checked_add_days(Date(1, Month::January, 1901), -4000000000LL),
                      out_of_range(367 - 4000000000LL));
}

}  // namespace
}  // namespace checked_date_test
}  // namespace orvane
