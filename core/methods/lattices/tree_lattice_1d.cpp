#include "core/methods/lattices/tree_lattice_1d.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "core/methods/lattices/discretized_asset.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<TreeLattice1D> TreeLattice1D::make(std::shared_ptr<const ShortRateTree> impl, TimeGrid grid) {
    return std::make_shared<TreeLattice1D>(std::move(impl), std::move(grid));
}

TreeLattice1D::TreeLattice1D(std::shared_ptr<const ShortRateTree> impl, TimeGrid grid)
    : impl_(std::move(impl)), grid_(std::move(grid)) {
    ORV_ASSERT(impl_ != nullptr, "a tree lattice needs a tree");
    const TrinomialTree& tree = impl_->tree();
    ORV_ASSERT(tree.levels() == grid_.size(), "a tree lattice needs the tree's grid");
    for (std::size_t i = 0; i < tree.levels(); ++i) widest_level_ = std::max(widest_level_, tree.size(i));
    state_prices_.reserve(tree.levels());
    state_prices_.push_back({1.0});
    scratch_.reserve(widest_level_);
}

void TreeLattice1D::initialize(DiscretizedAsset& asset, Real t) {
    const std::size_t i = grid_.index(t);
    asset.set_time(t);
    asset.reset(impl_->tree().size(i));
    // room for any level, so that later swaps with scratch_ never allocate
    asset.values_mut().reserve(widest_level_);
}

void TreeLattice1D::rollback(DiscretizedAsset& asset, Real to) {
    partial_rollback(asset, to);
    asset.adjust_values();
}

void TreeLattice1D::partial_rollback(DiscretizedAsset& asset, Real to) {
    const Real from = asset.time();
    if (close(from, to)) return;
    ORV_REQUIRE(to < from, "cannot roll the asset back to {} (it is already at t = {})", to, from);
    const std::size_t i_from = grid_.index(from);
    const std::size_t i_to = grid_.index(to);

    const TrinomialTree& tree = impl_->tree();
    for (std::size_t i = i_from; i-- > i_to;) {
        const std::vector<Real>& next = asset.values();
        ORV_ASSERT(next.size() == tree.size(i + 1), "asset values do not match the lattice level");
        const Branching& branching = tree.branching(i);
        const std::size_t n = tree.size(i);
        scratch_.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            Real expected = 0.0;
            for (std::size_t b = 0; b < 3; ++b)
                expected += branching.probabilities[b][j] * next[branching.descendant(j, b)];
            scratch_[j] = impl_->discount(i, j) * expected;
        }
        asset.set_time(grid_[i]);
        asset.values_mut().swap(scratch_);
        if (i != i_to) asset.adjust_values();
    }
}

const std::vector<Real>& TreeLattice1D::state_prices_view(std::size_t i) {
    const TrinomialTree& tree = impl_->tree();
    ORV_ASSERT(i < tree.levels(), "state prices asked beyond the last level");
    while (state_prices_.size() <= i) {
        const std::size_t e = state_prices_.size() - 1;
        std::vector<Real> next(tree.size(e + 1), 0.0);
        const std::vector<Real>& q = state_prices_[e];
        const Branching& branching = tree.branching(e);
        for (std::size_t j = 0; j < q.size(); ++j) {
            const Real v = impl_->discount(e, j) * q[j];
            for (std::size_t b = 0; b < 3; ++b) next[branching.descendant(j, b)] += v * branching.probabilities[b][j];
        }
        state_prices_.push_back(std::move(next));
    }
    return state_prices_[i];
}

Real TreeLattice1D::present_value(const DiscretizedAsset& asset) {
    const std::size_t i = grid_.index(asset.time());
    const std::vector<Real>& q = state_prices_view(i);
    const std::vector<Real>& values = asset.values();
    ORV_ASSERT(values.size() == q.size(), "asset values do not match the lattice level");
    Real value = 0.0;
    for (std::size_t j = 0; j < q.size(); ++j) value += q[j] * values[j];
    return value;
}

std::vector<Real> TreeLattice1D::grid(Real t) const {
    const std::size_t i = grid_.index(t);
    const TrinomialTree& tree = impl_->tree();
    std::vector<Real> values(tree.size(i));
    for (std::size_t j = 0; j < values.size(); ++j) values[j] = tree.underlying(i, j);
    return values;
}

}  // namespace orvane
