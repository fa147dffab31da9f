/*
 * Checks the text and the intrinsic value of plain vanilla call and put payoffs, at the strike and
 * on both sides of it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/instruments/payoffs.hpp"

namespace orvane {
namespace payoffs_test {

TEST(PlainVanillaPayoff, DescribesItselfAndPaysTheIntrinsicValue) {
    const PlainVanillaPayoff call(OptionType::Call, 100.0);
    const PlainVanillaPayoff put(OptionType::Put, 97.5);
    EXPECT_EQ(call.name(), "Vanilla");
    EXPECT_EQ(call.description(), "Vanilla Call, 100 strike");
    EXPECT_EQ(put.description(), "Vanilla Put, 97.5 strike");
    struct Case {
        // A reference, so the payoffs above must outlive the table.
        const PlainVanillaPayoff& payoff;
        Real price, expected;
    } cases[] = {
        {call, 100.0, 0.0}, {call, 110.0, 10.0}, {call, 90.0, 0.0},
        {put, 97.5, 0.0},   {put, 90.0, 7.5},    {put, 120.0, 0.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.payoff.value(c.price), c.expected) << c.price;
    }
    // Comparisons with NaN are false, so a careless maximum with zero could turn a missing price
    // into a payoff of 0.0.
    EXPECT_TRUE(std::isnan(call.value(NAN)));
    EXPECT_TRUE(std::isnan(put.value(NAN)));
}

}  // namespace payoffs_test
}  // namespace orvane
