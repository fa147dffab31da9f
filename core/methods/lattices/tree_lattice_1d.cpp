/*
 * Moves values through a trinomial tree in both directions. Backward, a rollback replaces an
 * asset's values level by level with discounted expectations and lets the asset adjust itself in
 * between; forward, state prices are extended from the root as far as a caller asks. Both
 * directions share one cache of discount factors and the same branching probabilities, so they
 * price consistently. An asset has to be initialized at a grid time before it can be rolled back
 * or valued.
 */
#include "core/methods/lattices/tree_lattice_1d.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/error.hpp"
#include "core/interrupt.hpp"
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
    // The last level has no step after it and so needs no discounts. Level sizes 1, 3, 5 give
    // offsets 0 and 1 and a total of 4.
    discount_offsets_.resize(tree.levels() - 1);
    std::size_t total = 0;
    for (std::size_t i = 0; i < tree.levels(); ++i) {
        widest_level_ = std::max(widest_level_, tree.size(i));
        if (i + 1 < tree.levels()) {
            discount_offsets_[i] = total;
            total += tree.size(i);
        }
    }
    // The storage starts uninitialized; the flags in discounted_ keep a level from being read
    // before it is filled.
    discounts_ = std::make_unique_for_overwrite<Real[]>(total);
    discounted_.assign(tree.levels() - 1, false);
    state_prices_.reserve(tree.levels());
    // One unit paid at the root, at time 0, is worth 1; later levels are derived from this entry.
    state_prices_.push_back({1.0});
    scratch_.reserve(widest_level_);
}

// Valid for every level but the last. The buffer is never resized after construction, so returned
// pointers stay good for the lattice's life.
const Real* TreeLattice1D::level_discounts(std::size_t i) {
    Real* const level = discounts_.get() + discount_offsets_[i];
    if (!discounted_[i]) {
        impl_->discounts(i, {level, impl_->tree().size(i)});
        discounted_[i] = true;
    }
    return level;
}

void TreeLattice1D::initialize(DiscretizedAsset& asset, Real t) {
    const std::size_t i = grid_.index(t);
    // The time goes first because an asset's reset may run adjustments that compare their dates
    // with it.
    asset.set_time(t);
    asset.reset(impl_->tree().size(i));
    // room for any level, so that later swaps with scratch_ never allocate
    asset.values_mut().reserve(widest_level_);
}

void TreeLattice1D::rollback(DiscretizedAsset& asset, Real to) {
    partial_rollback(asset, to);
    // Runs even when the asset was already at the target time and no step was taken, so calling
    // this twice for the same time asks for the adjustments twice.
    asset.adjust_values();
}

void TreeLattice1D::partial_rollback(DiscretizedAsset& asset, Real to) {
    const Real from = asset.time();
    if (close(from, to)) return;
    ORV_REQUIRE(to < from, "cannot roll the asset back to {} (it is already at t = {})", to, from);
    const std::size_t i_from = grid_.index(from);
    const std::size_t i_to = grid_.index(to);

    const TrinomialTree& tree = impl_->tree();
    // Level i is computed from level i + 1: going from level 5 to level 3 handles i = 4, then i =
    // 3.
    for (std::size_t i = i_from; i-- > i_to;) {
        // between levels: the asset is left at a level of its own, never half rolled
        poll_interrupt();
        const std::vector<Real>& next = asset.values();
        ORV_ASSERT(next.size() == tree.size(i + 1), "asset values do not match the lattice level");
        const Branching& branching = tree.branching(i);
        const std::size_t n = tree.size(i);
        const Real* const discount = level_discounts(i);
        // Stays within the capacity reserved for the widest level.
        scratch_.resize(n);
        const std::int32_t* const k = branching.k.data();
        const Real* const down = branching.probabilities[0].data();
        const Real* const middle = branching.probabilities[1].data();
        const Real* const up = branching.probabilities[2].data();
        const Real* const values = next.data();
        // k holds tree positions that may be negative, while the values are indexed from zero.
        // With k = -1 and j_min = -2, m is 1 and the node reads values 0, 1 and 2.
        const std::int64_t j_min = branching.j_min;
        Real* const to_values = scratch_.data();
        for (std::size_t j = 0; j < n; ++j) {
            // the middle descendant of node j
            const auto m = static_cast<std::size_t>(static_cast<std::int64_t>(k[j]) - j_min);
            Real expected = 0.0;
            expected += down[j] * values[m - 1];
            expected += middle[j] * values[m];
            expected += up[j] * values[m + 1];
            to_values[j] = discount[j] * expected;
        }
        // Time and values must both be at level i before the asset adjusts, as its adjustments
        // look at both. The swap exchanges buffers, which is why the raw pointers are taken afresh
        // for each level.
        asset.set_time(grid_[i]);
        asset.values_mut().swap(scratch_);
        if (i != i_to) asset.adjust_values();
    }
}

const std::vector<Real>& TreeLattice1D::state_prices_view(std::size_t i) {
    const TrinomialTree& tree = impl_->tree();
    ORV_ASSERT(i < tree.levels(), "state prices asked beyond the last level");
    while (state_prices_.size() <= i) {
        poll_interrupt();  // a model's fit computes every level, one per call
        const std::size_t e = state_prices_.size() - 1;
        std::vector<Real> next(tree.size(e + 1), 0.0);
        const std::vector<Real>& q = state_prices_[e];
        const Branching& branching = tree.branching(e);
        const Real* const discount = level_discounts(e);
        // Each node passes its discounted price on to its three descendants, and shared
        // descendants add up what they receive. From the root with discount 0.99 and probabilities
        // 1/6, 2/3, 1/6, the next level gets 0.165, 0.66, 0.165, which sums to 0.99.
        for (std::size_t j = 0; j < q.size(); ++j) {
            const Real v = discount[j] * q[j];
            for (std::size_t b = 0; b < 3; ++b) next[branching.descendant(j, b)] += v * branching.probabilities[b][j];
        }
        state_prices_.push_back(std::move(next));
    }
    return state_prices_[i];
}

// Uses the asset's values as they stand, without rolling or adjusting it, so cash flows the asset
// would add at earlier times are not included.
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
