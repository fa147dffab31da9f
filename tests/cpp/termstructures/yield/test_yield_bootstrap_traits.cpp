/*
 * Checks the building blocks of a yield curve bootstrap without running one. Discount, ZeroYield
 * and ForwardRate supply the first guess for a node, the bracket around it, the way it is stored
 * and the discount factor read from finished nodes; their calls take a node index, the times, the
 * node values and a flag saying whether those values come from an earlier solve. The last two
 * tests cover CurveData, which holds pillars, node values and the interpolation, and whose steps
 * run in the order set_pillars, reset_data, rebuild.
 */
#include "core/termstructures/yield/yield_bootstrap_traits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"
#include "core/termstructures/curve_data.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::yield_bootstrap_traits_test {

using V = std::vector<Real>;
constexpr Real NaN = std::numeric_limits<Real>::quiet_NaN();

TEST(YieldBootstrapTraits, FirstPassGuessesStartFromTheAverageRate) {
    // With the flag false, the first node starts from a 5% simple rate and ignores the stored
    // values: 1 / (1 + 0.05 * 2) = 1 / 1.1, and for half a year 1 / 1.025.
    EXPECT_EQ(Discount::guess(1, V{0, 2}, V{1, 1}, false), 1.0 / 1.1);
    EXPECT_EQ(Discount::guess(1, V{0, 0.5}, V{1, 1}, false), 1.0 / 1.025);
    // the zero rate of node 1 carried to node 2
    EXPECT_NEAR(Discount::guess(2, V{0, 1, 2}, V{1, 0.95, 7}, false), 0.95 * 0.95, 1e-15);
    EXPECT_EQ(ZeroYield::guess(1, V{0, 1}, V{0.3, 0.4}, false), 0.05);
    // On a first pass a later rate node starts from its left neighbour, here 0.3 at index 2.
    EXPECT_EQ(ZeroYield::guess(3, V{0, 1, 2, 3}, V{0.1, 0.2, 0.3, 0.4}, false), 0.3);
    // With the flag true the guess is the node's own previous value, so a repeated solve starts
    // close to its answer.
    EXPECT_EQ(ForwardRate::guess(3, V{0, 1, 2, 3}, V{0.1, 0.2, 0.3, 0.4}, true), 0.4);
    EXPECT_EQ(Discount::guess(2, V{0, 1, 2}, V{1, 0.95, 0.9}, true), 0.9);
}

TEST(YieldBootstrapTraits, BracketsFollowTheNodesOrTheMaximumRate) {
    struct Case {
        const char* name;
        Real got;
        Real expected;
    };
    // Valid nodes give a bracket that widens away from zero or towards it according to sign. A
    // lower bound halves a positive minimum (0.95 to 0.475) and doubles a negative one (-0.02 to
    // -0.04); an upper bound doubles a positive maximum and halves a negative one. On a first pass
    // rates are bounded by -1 and 1, which for discounts over one year means the previous node
    // times exp(-1) or exp(1).
    const Case cases[] = {
        {"discount min, valid", Discount::min_value_after(2, V{0, 1, 2}, V{1.0, 0.98, 0.95}, true), 0.475},
        {"discount min skips NaN", Discount::min_value_after(2, V{0, 1, 2}, V{1.0, NaN, 0.8}, true), 0.4},
        {"discount min, first pass", Discount::min_value_after(1, V{0, 1}, V{0.9, 0}, false), 0.9 * std::exp(-1.0)},
        {"discount max, one year from 0.9", Discount::max_value_after(1, V{0, 1}, V{0.9, 0}, false), 0.9 * std::exp(1.0)},
        {"discount max ignores valid data", Discount::max_value_after(1, V{0, 1}, V{0.9, 0.1}, true), 0.9 * std::exp(1.0)},
        {"zero min, valid negative", ZeroYield::min_value_after(1, V{0, 1}, V{0.01, -0.02}, true), -0.04},
        {"zero min, valid positive", ZeroYield::min_value_after(1, V{0, 1}, V{0.01, 0.03}, true), 0.005},
        {"zero max, valid positive", ZeroYield::max_value_after(1, V{0, 1}, V{0.01, 0.03}, true), 0.06},
        {"zero bounds, first pass", ZeroYield::min_value_after(1, V{0, 1}, V{0.01, 0.03}, false), -1.0},
        {"forward max, valid negative", ForwardRate::max_value_after(1, V{0, 1}, V{-0.03, -0.01}, true), -0.005},
        {"forward max, valid positive", ForwardRate::max_value_after(1, V{0, 1}, V{0.02, 0.03}, true), 0.06},
        {"forward min, all negative", ForwardRate::min_value_after(1, V{0, 1}, V{-0.01, -0.002}, true), -0.02},
        {"forward max, all negative", ForwardRate::max_value_after(1, V{0, 1}, V{-0.01, -0.002}, true), -0.001},
        {"forward max, first pass", ForwardRate::max_value_after(1, V{0, 1}, V{-0.01, -0.002}, false), 1.0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_EQ(c.got, c.expected) << c.name;
    }
}

TEST(YieldBootstrapTraits, RateNodesKeepNodeZeroEqualToNodeOne) {
    V zero{0.1, 0.2, 0.3};
    // No instrument fixes the rate at time zero, so storing node 1 writes node 0 as well. Node 2
    // then leaves both alone.
    ZeroYield::store_node(zero, 1, 0.04);
    EXPECT_EQ(zero, (V{0.04, 0.04, 0.3}));
    ZeroYield::store_node(zero, 2, 0.05);
    EXPECT_EQ(zero, (V{0.04, 0.04, 0.05}));
    V forward{0.1, 0.2};
    ForwardRate::store_node(forward, 1, 0.03);
    EXPECT_EQ(forward[0], 0.03);
    V discount{1.0, 0.9};
    // A discount curve keeps its first node at 1.0, since the factor at time zero is known.
    Discount::store_node(discount, 1, 0.8);
    EXPECT_EQ(discount, (V{1.0, 0.8}));
}

TEST(YieldBootstrapTraits, DiscountsPastTheLastNodeHoldTheLastForwardFlat) {
    // last segment falls from 0.95 to 0.90 over one year
    const auto linear = Linear().interpolate(V{0, 1, 2}, V{1.0, 0.95, 0.90});
    // Inside the nodes the interpolated value is used as it is. Past them, the forward at the last
    // node is minus slope over value, 0.05 / 0.90, and it applies for the year from 2 to 3.
    EXPECT_EQ(Discount::discount_from_nodes(linear, 1.5), 0.925);
    EXPECT_NEAR(Discount::discount_from_nodes(linear, 3.0), 0.90 * std::exp(-0.05 / 0.90), 1e-15);

    const auto zeros = Linear().interpolate(V{0, 1, 2}, V{0.03, 0.03, 0.04});
    // The answer at time zero is exactly 1 whatever the first rate is.
    EXPECT_EQ(ZeroYield::discount_from_nodes(zeros, 0.0), 1.0);
    EXPECT_NEAR(ZeroYield::discount_from_nodes(zeros, 1.0), std::exp(-0.03), 1e-15);
    // forward at 2: 0.04 + 2 * 0.01 = 0.06, held flat to 3
    EXPECT_NEAR(ZeroYield::discount_from_nodes(zeros, 3.0), std::exp(-(0.08 + 0.06)), 1e-15);

    const auto forwards = Linear().interpolate(V{0, 1}, V{0.03, 0.03});
    // The exponent is the integral of the forwards: 0.03 * 0.5 = 0.015 inside, and 0.03 * 1 + 0.03
    // * 4 = 0.15 when the last forward is held from 1 to 5.
    EXPECT_NEAR(ForwardRate::discount_from_nodes(forwards, 0.5), std::exp(-0.015), 1e-15);
    EXPECT_NEAR(ForwardRate::discount_from_nodes(forwards, 5.0), std::exp(-0.15), 1e-15);
}

TEST(CurveData, ResetAndNewPillarsTouchOnlyTheirOwnFields) {
    CurveData<LogLinear> store;
    std::vector<Date> dates{Date(1, Month::March, 2025), Date(1, Month::March, 2026)};
    std::vector<Real> times{0.0, 1.0};
    store.set_pillars(dates, times);
    store.reset_data(2, 1.0);
    // The second argument is the index of the last node to include, so 1 takes in both nodes.
    store.rebuild(LogLinear(), 1);
    ASSERT_NE(store.interpolation(), nullptr);
    store.valid = true;

    // Resetting refills the values and clears the valid flag, but the pillars and the old
    // interpolation stay.
    store.reset_data(2, 0.5);
    EXPECT_FALSE(store.valid);
    EXPECT_EQ(store.data, (V{0.5, 0.5}));
    EXPECT_NE(store.interpolation(), nullptr);
    EXPECT_EQ(store.dates.size(), 2U);

    store.valid = true;
    std::vector<Date> more{Date(1, Month::March, 2025), Date(1, Month::March, 2027)};
    std::vector<Real> more_times{0.0, 2.0};
    // New pillars do the reverse: the interpolation is dropped because its times no longer apply,
    // while the values and the flag are left alone.
    store.set_pillars(more, more_times);
    EXPECT_EQ(store.interpolation(), nullptr);
    EXPECT_TRUE(store.valid);
    EXPECT_EQ(store.data, (V{0.5, 0.5}));
    EXPECT_EQ(store.times, (V{0.0, 2.0}));

    store.reset_data(0, 1.0);
    EXPECT_TRUE(store.data.empty());
    EXPECT_FALSE(store.valid);
}

TEST(CurveData, AFailedRebuildKeepsThePreviousInterpolation) {
    CurveData<LogLinear> store;
    std::vector<Date> dates(3);
    std::vector<Real> times{0.0, 1.0, 2.0};
    store.set_pillars(dates, times);
    store.reset_data(3, 1.0);
    store.data[1] = 0.9;
    // The interpolation grows node by node, as in a bootstrap: first over times 0 and 1, then over
    // all three.
    store.rebuild(LogLinear(), 1);
    store.rebuild(LogLinear(), 2);
    const auto* before = store.interpolation();
    // A logarithm needs a positive value, so this node makes the next rebuild fail.
    store.data[2] = -0.5;
    EXPECT_CORE_ERROR(store.rebuild(LogLinear(), 2),
                      "log-linear interpolation requires positive y values, got y[2] = -0.5");
    ASSERT_EQ(store.interpolation(), before);
    EXPECT_EQ(store.interpolation()->x().size(), 3U);
    // The surviving interpolation still gives 1.0, the value it was built with, although data[2]
    // is now -0.5.
    EXPECT_EQ(store.interpolation()->value(2.0), 1.0);
    // the spare is usable again
    store.data[2] = 0.8;
    store.rebuild(LogLinear(), 2);
    EXPECT_NEAR(store.interpolation()->value(2.0), 0.8, 1e-15);
}

}  // namespace orvane::yield_bootstrap_traits_test
