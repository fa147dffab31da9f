/*
 * Pins the text to_display gives for DateGeneration values 0 to 9, so the position of a name in
 * the array must match its enumerator's integer value.
 */
#include <gtest/gtest.h>

#include "core/time/date_generation.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

TEST(DateGeneration, DisplaysMemberNames) {
    const char* names[] = {"Backward",  "Forward",      "Zero",   "ThirdWednesday", "ThirdWednesdayInclusive",
                           "Twentieth", "TwentiethIMM", "OldCDS", "CDS",            "CDS2015"};
    for (int v = 0; v < 10; ++v) EXPECT_EQ(to_display(static_cast<DateGeneration>(v)), names[v]) << v;
}

}  // namespace
}  // namespace orvane
