/*
 * Computes the one-step discount factors of a whole tree level with a single call to the dynamics
 * instead of one per node.
 */
#include "core/methods/lattices/short_rate_tree.hpp"

#include <cmath>
#include <utility>

#include "support/assert.hpp"

namespace orvane {

ShortRateTree::ShortRateTree(std::shared_ptr<const TrinomialTree> tree,
                             std::shared_ptr<const ShortRateDynamics> dynamics, TimeGrid grid, Real spread)
    : tree_(std::move(tree)), dynamics_(std::move(dynamics)), grid_(std::move(grid)), spread_(spread) {
    ORV_ASSERT(tree_ != nullptr && dynamics_ != nullptr, "a short-rate tree needs a tree and dynamics");
}

void ShortRateTree::discounts(std::size_t i, std::span<Real> out) const {
    ORV_ASSERT(out.size() == tree_->size(i), "one discount per node of the level");
    // The output buffer is reused in place: it holds state variables, then short rates, then
    // discount factors.
    for (std::size_t j = 0; j < out.size(); ++j) out[j] = tree_->underlying(i, j);
    dynamics_->short_rates(grid_[i], out);
    // The step starting at level i. A rate of 0.03 plus spread 0.01 over 0.25 gives exp(-0.01),
    // about 0.990.
    const Real dt = grid_.steps()[i];
    for (Real& d : out) {
        const Real r = d + spread_;
        d = std::exp(-r * dt);
    }
}

}  // namespace orvane
