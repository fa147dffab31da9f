/*
 * Tests a calculator that evaluates a payoff on a mesh in two ways: at a grid point, and averaged
 * over the cell around it. The averages are compared with closed forms for a call with its kink on
 * a node and for linear payoffs, where averaging changes nothing. A payoff that counts its calls
 * then shows that results are kept and reused, both for the averages and for the values of the
 * whole grid at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/instruments/payoffs.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

// 2 x level, counting its evaluations.
class CountingPayoff final : public Payoff {
public:
    [[nodiscard]] std::string name() const override { return "Counting"; }
    [[nodiscard]] std::string description() const override { return "Counting"; }
    [[nodiscard]] Real value(Real price) const override {
        ++calls;
        return 2.0 * price;
    }
    // Mutable because the payoff is evaluated through a const method.
    mutable int calls = 0;
};

// Follows the layout's own iteration order, so entry i lines up with entry i of the mesher's
// locations.
std::vector<Real> averages(const FdmInnerValueCalculator& calculator, const FdmMesher& mesher) {
    std::vector<Real> out;
    for (const auto& item : mesher.layout()->iter()) out.push_back(calculator.avg_inner_value(item, 1.0));
    return out;
}

TEST(FdmCellAveragingInnerValue, CallStruckOnALogGridNode) {
    // 11 log-spot nodes 0.1 apart, the middle one at ln(100)
    const Real h = 0.1;
    const Real x_k = std::log(100.0);
    const auto mesher = std::make_shared<const FdmMesherComposite>(uniform_1d_mesher(11, x_k - 5 * h, x_k + 5 * h));
    const auto payoff = std::make_shared<const PlainVanillaPayoff>(OptionType::Call, 100.0);
    // The last argument is true because the mesh holds logarithms: the payoff receives exp(x), not
    // x.
    const FdmCellAveragingInnerValue calculator(payoff, mesher, 0, true);
    const auto avg = averages(calculator, *mesher);
    const Array x = mesher->locations(0);

    auto item = mesher->layout()->begin();
    for (std::size_t i = 0; i < 5; ++i) ++item;
    // A tolerance is needed because exp(log(100)) need not round back to exactly 100.
    EXPECT_NEAR(calculator.inner_value(item, 1.0), 0.0, 1e-10);
    // the mean of 100 (e^u - 1) over u in [0, h/2], over the cell of width h
    EXPECT_NEAR(avg[5], 100.0 * (std::exp(h / 2.0) - 1.0 - h / 2.0) / h, 1e-6);
    // With h = 0.1 the formula gives 100 * 0.001271 / 0.1, about 1.27, although the point value at
    // this node is about 0.
    EXPECT_GT(avg[5], 1.0);
    // The cell of node 4 ends at h/2 below the strike, so even the nearest lower node sees no part
    // of the payoff and the zeros are exact.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(avg[i], 0.0) << "node " << i;
    // above the strike the mean of the convex payoff exceeds the point value
    for (std::size_t i = 6; i < 10; ++i) EXPECT_GT(avg[i], payoff->value(std::exp(x[i]))) << "node " << i;
    // the end nodes take the plain payoff
    EXPECT_EQ(avg[10], payoff->value(std::exp(x[10])));
    EXPECT_EQ(avg[0], payoff->value(std::exp(x[0])));
}

TEST(FdmCellAveragingInnerValue, LinearPayoffAveragesToItsCentreValue) {
    const auto mesher = std::make_shared<const FdmMesherComposite>(uniform_1d_mesher(6, 1.0, 2.0));
    const auto payoff = std::make_shared<const PlainVanillaPayoff>(OptionType::Put, 10.0);
    const FdmCellAveragingInnerValue calculator(payoff, mesher, 0, false);
    const auto avg = averages(calculator, *mesher);
    const Array x = mesher->locations(0);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(avg[i], 10.0 - x[i], 1e-12) << "node " << i;
}

TEST(FdmCellAveragingInnerValue, AveragesOncePerCoordinateOfItsDirection) {
    const auto mesher = std::make_shared<const FdmMesherComposite>(
        std::vector<Fdm1dMesher>{uniform_1d_mesher(4, 0.0, 1.0), uniform_1d_mesher(5, 0.0, 3.0)});
    const auto payoff = std::make_shared<CountingPayoff>();
    // Averages along direction 1, which has 5 coordinates, while the grid has 4 x 5 = 20 points.
    const FdmCellAveragingInnerValue calculator(payoff, mesher, 1, false);

    const auto first = averages(calculator, *mesher);
    const int calls = payoff->calls;
    EXPECT_GT(calls, 0);
    EXPECT_LT(calls, 1000);
    const auto second = averages(calculator, *mesher);
    // The second pass over the 20 points adds no payoff call: the averages were kept from the
    // first.
    EXPECT_EQ(payoff->calls, calls);
    EXPECT_EQ(first, second);
    // every point of a row shares its average; 2 x level is linear
    const Array level = mesher->locations(1);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NEAR(first[i], 2.0 * level[i], 1e-12) << "point " << i;
}

// All point values at once are the point values one by one, from the first
// call on and without touching the payoff again.
TEST(FdmCellAveragingInnerValue, InnerValuesOfTheWholeGridAreThePointValues) {
    const auto mesher = std::make_shared<const FdmMesherComposite>(
        std::vector<Fdm1dMesher>{uniform_1d_mesher(4, 0.0, 1.0), uniform_1d_mesher(5, 2.0, 3.0)});
    const auto payoff = std::make_shared<CountingPayoff>();
    const FdmCellAveragingInnerValue calculator(payoff, mesher, 1, true);
    std::vector<Real> one_by_one;
    for (const auto& item : mesher->layout()->iter()) one_by_one.push_back(calculator.inner_value(item, 0.5));

    // The payoff 2 exp(level) is positive, so an entry left at -1 would show as not written.
    std::vector<Real> all(20, -1.0);
    calculator.inner_values_into(*mesher->layout(), 0.5, all);
    EXPECT_EQ(all, one_by_one);
    const int calls = payoff->calls;
    std::fill(all.begin(), all.end(), -1.0);
    // A different time gives the same values without a payoff call, so what was kept does not
    // depend on the time.
    calculator.inner_values_into(*mesher->layout(), 0.25, all);
    EXPECT_EQ(all, one_by_one);
    EXPECT_EQ(payoff->calls, calls);
    // One entry short of the 20 grid points.
    std::vector<Real> short_out(19);
    EXPECT_FATAL(calculator.inner_values_into(*mesher->layout(), 0.5, short_out), "inconsistent array dimensions");
}

}  // namespace
}  // namespace orvane
