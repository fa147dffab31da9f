#include "core/methods/lattices/short_rate_tree.hpp"

#include <utility>

#include "support/assert.hpp"

namespace orvane {

ShortRateTree::ShortRateTree(std::shared_ptr<const TrinomialTree> tree,
                             std::shared_ptr<const ShortRateDynamics> dynamics, TimeGrid grid, Real spread)
    : tree_(std::move(tree)), dynamics_(std::move(dynamics)), grid_(std::move(grid)), spread_(spread) {
    ORV_ASSERT(tree_ != nullptr && dynamics_ != nullptr, "a short-rate tree needs a tree and dynamics");
}

}  // namespace orvane
