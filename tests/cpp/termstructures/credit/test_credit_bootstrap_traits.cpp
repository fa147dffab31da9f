/*
 * Pins the rules that a credit bootstrap uses for its node values: the first guess, the search
 * bounds, the starting value, the pass limit and how a solved value is stored. Hazard rates and
 * default densities go through one shared template, while survival probabilities have rules of
 * their own. The boolean argument separates the first pass from later ones, which can use the
 * previous solution.
 */
#include "core/termstructures/credit/credit_bootstrap_traits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvane {
namespace credit_bootstrap_traits_test {
namespace {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// The last data entry is NaN to show that the later-pass bounds skip it: 0.02 / 2 = 0.01 and 2 *
// 0.05 = 0.1 come from the other nodes.
template <class T>
void expect_rate_node_rules() {
    const std::vector<Real> times = {0.0, 1.0, 2.0, 3.0};
    const std::vector<Real> data = {0.02, 0.02, 0.05, kNaN};
    // First pass: 0.01 for the first pillar, the previous node after it,
    // inside [2^-52, 1].
    EXPECT_EQ(T::guess(1, times, data, false), 0.01);
    EXPECT_EQ(T::guess(3, times, data, false), 0.05);
    EXPECT_EQ(T::min_value_after(2, times, data, false), 2.220446049250313e-16);
    EXPECT_EQ(T::max_value_after(2, times, data, false), 1.0);
    // Later passes: the previous solution, inside [min / 2, 2 max], NaN ignored.
    EXPECT_EQ(T::guess(2, times, data, true), 0.05);
    EXPECT_EQ(T::min_value_after(2, times, data, true), 0.01);
    EXPECT_EQ(T::max_value_after(2, times, data, true), 0.1);
    EXPECT_EQ(T::start_value, 0.01);
    EXPECT_EQ(T::pass_limit, 30u);

    // Storing node 1 also writes node 0, since the curve's first value has no pillar of its own;
    // storing node 2 changes that node alone.
    std::vector<Real> nodes = {0.01, 0.01, 0.01};
    T::store_node(nodes, 2, 0.04);
    EXPECT_EQ(nodes, (std::vector<Real>{0.01, 0.01, 0.04}));
    T::store_node(nodes, 1, 0.03);
    EXPECT_EQ(nodes, (std::vector<Real>{0.03, 0.03, 0.04}));
}

TEST(CreditBootstrapTraits, HazardRatesAndDensitiesShareTheirNodeRules) {
    expect_rate_node_rules<HazardRate>();
    expect_rate_node_rules<DefaultDensity>();
}

TEST(CreditBootstrapTraits, SurvivalProbabilitiesExtrapolateLogLinearly) {
    const std::vector<Real> times = {0.0, 1.0, 3.0, 4.0};
    const std::vector<Real> data = {1.0, std::exp(-0.02), std::exp(-0.02 - 2.0 * 0.03), 0.9};
    EXPECT_EQ(SurvivalProbability::guess(1, times, data, false), 0.9975062344139651);
    // the hazard of (t1, t2] carried over (t2, t3]
    EXPECT_NEAR(SurvivalProbability::guess(3, times, data, false), std::exp(-0.02 - 3.0 * 0.03), 1e-15);
    EXPECT_EQ(SurvivalProbability::guess(3, times, data, true), 0.9);
    // The lower bound lets survival decay at a hazard rate of 1 over the two years from t = 1 to t
    // = 3. The upper bound is the previous node, because survival cannot rise.
    EXPECT_EQ(SurvivalProbability::min_value_after(2, times, data, false), data[1] * std::exp(-2.0));
    // On later passes the floor is half the smallest value in data, 0.9 / 2 = 0.45.
    EXPECT_EQ(SurvivalProbability::min_value_after(2, times, data, true), 0.45);
    EXPECT_EQ(SurvivalProbability::max_value_after(2, times, data, false), data[1]);
    EXPECT_EQ(SurvivalProbability::max_value_after(2, times, data, true), data[1]);
    EXPECT_EQ(SurvivalProbability::start_value, 1.0);
    EXPECT_EQ(SurvivalProbability::pass_limit, 50u);

    // Unlike the rate traits, node 0 is left alone: survival at time zero stays 1.
    std::vector<Real> nodes = {1.0, 1.0};
    SurvivalProbability::store_node(nodes, 1, 0.98);
    EXPECT_EQ(nodes, (std::vector<Real>{1.0, 0.98}));
}

}  // namespace
}  // namespace credit_bootstrap_traits_test
}  // namespace orvane
