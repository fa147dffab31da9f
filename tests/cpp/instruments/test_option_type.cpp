/*
 * Checks that Call and Put convert to the signs 1 and -1, and that the value 0, neither of them,
 * still prints as Call.
 */
#include <gtest/gtest.h>

#include "core/instruments/option_type.hpp"
#include "support/format.hpp"

namespace orvane {
namespace {

TEST(OptionType, ValuesAreSignsAndDisplayNames) {
    EXPECT_EQ(static_cast<int>(OptionType::Call), 1);
    EXPECT_EQ(static_cast<int>(OptionType::Put), -1);
    EXPECT_EQ(to_display(OptionType::Put), "Put");
    EXPECT_EQ(to_display(OptionType::Call), "Call");
    EXPECT_EQ(fmt("{} option", static_cast<OptionType>(0)), "Call option");
}

}  // namespace
}  // namespace orvane
