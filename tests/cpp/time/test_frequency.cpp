/*
 * Pins the display name of the listed Frequency values, then ties two raw integers to their
 * enumerators. The values 3 and 13 name the two easily confused entries, every fourth month and
 * every fourth week.
 */
#include <gtest/gtest.h>

#include "core/time/frequency.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

TEST(Frequency, DisplayNames) {
    struct Case {
        Frequency f;
        const char* name;
    } cases[] = {
        {Frequency::NoFrequency, "No-Frequency"},
        {Frequency::Once, "Once"},
        {Frequency::Annual, "Annual"},
        {Frequency::Semiannual, "Semiannual"},
        {Frequency::EveryFourthMonth, "Every-Fourth-Month"},
        {Frequency::Quarterly, "Quarterly"},
        {Frequency::Bimonthly, "Bimonthly"},
        {Frequency::Monthly, "Monthly"},
        {Frequency::EveryFourthWeek, "Every-fourth-week"},
        {Frequency::Biweekly, "Biweekly"},
        {Frequency::Weekly, "Weekly"},
        {Frequency::Daily, "Daily"},
        {Frequency::OtherFrequency, "Unknown frequency"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(to_display(c.f), c.name);
    }
    EXPECT_EQ(static_cast<int>(Frequency::EveryFourthWeek), 13);
    // The comparison is case sensitive, and the two names differ in style: the week form has lower
    // case after the first word, while the month form capitalises its words.
    EXPECT_EQ(to_display(static_cast<Frequency>(13)), "Every-fourth-week");
    EXPECT_EQ(to_display(static_cast<Frequency>(3)), "Every-Fourth-Month");
}

}  // namespace
}  // namespace orvane
