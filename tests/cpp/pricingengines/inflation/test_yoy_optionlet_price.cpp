/*
 * Checks that pricing a single year-on-year optionlet picks the closed formula belonging to its
 * distribution: lognormal with displacement 0, lognormal with displacement 1, or normal. Results
 * must equal direct calls to those formulas exactly, for calls and puts, and the three are then
 * tried at negative rates.
 */
#include "core/pricingengines/inflation/yoy_optionlet_price.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/pricingengines/black_formula.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace yoy_optionlet_price_test {

TEST(YoYOptionletPrice, EachDistributionIsItsFormula) {
    // The numeric values are pinned, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(YoYOptionletDistribution::Black), 0);
    EXPECT_EQ(static_cast<int>(YoYOptionletDistribution::UnitDisplaced), 1);
    EXPECT_EQ(static_cast<int>(YoYOptionletDistribution::Bachelier), 2);
    for (const OptionType type : {OptionType::Call, OptionType::Put}) {
        EXPECT_EQ(yoy_optionlet_price(YoYOptionletDistribution::Black, type, 0.02, 0.025, 0.2, 0.9),
                  black_formula(type, 0.02, 0.025, 0.2, 0.9, 0.0));
        EXPECT_EQ(yoy_optionlet_price(YoYOptionletDistribution::UnitDisplaced, type, 0.02, 0.025, 0.01, 0.9),
                  black_formula(type, 0.02, 0.025, 0.01, 0.9, 1.0));
        EXPECT_EQ(yoy_optionlet_price(YoYOptionletDistribution::Bachelier, type, 0.02, 0.025, 0.01, 0.9),
                  bachelier_black_formula(type, 0.02, 0.025, 0.01, 0.9));
    }
    // Negative rates: the unit-displaced and normal forms price them, the
    // plain lognormal form refuses them.
    const Real displaced = yoy_optionlet_price(YoYOptionletDistribution::UnitDisplaced, OptionType::Call, -0.005,
                                               -0.002, 0.01, 1.0);
    // Intrinsic value is -0.002 + 0.005 = 0.003 at a discount of 1, and the deviation of 0.01 adds
    // time value on top.
    EXPECT_GT(displaced, 0.003);
    EXPECT_TRUE(std::isfinite(
        yoy_optionlet_price(YoYOptionletDistribution::Bachelier, OptionType::Call, -0.005, -0.002, 0.01, 1.0)));
    EXPECT_CORE_ERROR(
        (void)yoy_optionlet_price(YoYOptionletDistribution::Black, OptionType::Call, -0.005, -0.002, 0.2, 1.0),
        "strike + displacement (-0.005 + 0) must be non-negative");
}

}  // namespace yoy_optionlet_price_test
}  // namespace orvane
