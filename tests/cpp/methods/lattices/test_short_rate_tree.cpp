/*
 * Checks that a short-rate tree's discounts for a whole level equal its node-by-node discounts bit
 * for bit, on a fitted Hull-White lattice and on a made-up dynamics with a spread.
 */
#include "core/methods/lattices/short_rate_tree.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/methods/lattices/tree_lattice_1d.hpp"
#include "core/processes/ornstein_uhlenbeck_process.hpp"
#include "tests/cpp/methods/lattices/lattice_test_support.hpp"

namespace orvane::short_rate_tree_test {

// r = x^2 + t: a short rate with no level-wide shortcut, so a level's
// discounts come from the per-node short rate.
class Curved final : public ShortRateDynamics {
public:
    // Inverts short_rate on the branch x >= 0 and needs r >= t: r = 0.29 at t = 0.25 gives x =
    // 0.2.
    [[nodiscard]] Real variable(Real t, Real r) const override { return std::sqrt(r - t); }
    [[nodiscard]] Real short_rate(Real t, Real x) const override { return x * x + t; }
    [[nodiscard]] std::shared_ptr<StochasticProcess1D> process() const override { return process_; }

private:
    std::shared_ptr<StochasticProcess1D> process_ = OrnsteinUhlenbeckProcess::make(0.2, 0.03);
};

TEST(ShortRateTree, LevelDiscountsAreTheNodeDiscountsToTheBit) {
    const TimeGrid grid(3.0, 30);
    const auto lattice = lattice_test::hull_white_lattice(grid);
    const auto dynamics = std::make_shared<const Curved>();
    const ShortRateTree curved(TrinomialTree::make(*dynamics->process(), grid), dynamics, grid, 0.0125);
    struct Case {
        const char* name;
        const ShortRateTree* tree;
    };
    const Case cases[] = {{"fitted Hull-White", &lattice->impl()}, {"general dynamics with a spread", &curved}};
    // Comparing bit patterns is stricter than ==: it tells 0.0 from -0.0, and it accepts a NaN
    // that matches exactly.
    const auto bits = [](Real x) { return std::bit_cast<std::uint64_t>(x); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last level is left out because no step starts there, so it has no discount to
        // compare.
        for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
            std::vector<Real> level(c.tree->tree().size(i));
            c.tree->discounts(i, level);
            for (std::size_t j = 0; j < level.size(); ++j)
                ASSERT_EQ(bits(level[j]), bits(c.tree->discount(i, j))) << "level " << i << " node " << j;
        }
    }
}

}  // namespace orvane::short_rate_tree_test
