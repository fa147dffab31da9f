/*
 * Ties the numeric values 0 to 6 of BusinessDayConvention to their display names, so reordering
 * the enumerators fails here even when each name still exists.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/time/business_day_convention.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

TEST(BusinessDayConvention, ValuesAndNames) {
    const char* names[] = {"Following",  "ModifiedFollowing",          "Preceding", "ModifiedPreceding",
                           "Unadjusted", "HalfMonthModifiedFollowing", "Nearest"};
    for (std::uint8_t v = 0; v < 7; ++v) {
        EXPECT_EQ(to_display(static_cast<BusinessDayConvention>(v)), names[v]);
    }
    EXPECT_EQ(static_cast<int>(BusinessDayConvention::Nearest), 6);
}

}  // namespace
}  // namespace orvane
