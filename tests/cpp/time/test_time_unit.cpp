/*
 * Checks the display name and the short suffix of time units from days down to microseconds, by
 * running a table of units through the two conversion functions.
 */
#include <gtest/gtest.h>

#include "core/time/time_unit.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

// Suffixes are case sensitive: "M" is months and "m" is minutes, so a change of letter case alone
// would confuse the two.
TEST(TimeUnit, NamesAndSuffixes) {
    struct Case {
        TimeUnit unit;
        const char* name;
        const char* suffix;
    } cases[] = {
        {TimeUnit::Days, "Days", "D"},
        {TimeUnit::Weeks, "Weeks", "W"},
        {TimeUnit::Months, "Months", "M"},
        {TimeUnit::Years, "Years", "Y"},
        {TimeUnit::Hours, "Hours", "h"},
        {TimeUnit::Minutes, "Minutes", "m"},
        {TimeUnit::Seconds, "Seconds", "s"},
        {TimeUnit::Milliseconds, "Milliseconds", "ms"},
        {TimeUnit::Microseconds, "Microseconds", "us"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(to_display(c.unit), c.name);
        EXPECT_EQ(time_unit_suffix(c.unit), c.suffix);
    }
}

}  // namespace
}  // namespace orvane
