// TreeLattice1D: the lattice of a one-factor short-rate tree. It rolls asset
// values back level by level (discounting each node's expected next-level
// value) and prices by Arrow-Debreu state prices, computed forward lazily
// and kept. A lattice belongs to one pricing run. Rollbacks and state prices
// poll the interrupt hook at every level.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/math/time_grid.hpp"
#include "core/methods/lattices/lattice.hpp"
#include "core/methods/lattices/short_rate_tree.hpp"
#include "core/types.hpp"

namespace orvane {

class TreeLattice1D final : public Lattice {
public:
    // `impl` is never null; `grid` is its grid.
    [[nodiscard]] static std::shared_ptr<TreeLattice1D> make(std::shared_ptr<const ShortRateTree> impl,
                                                             TimeGrid grid);
    TreeLattice1D(std::shared_ptr<const ShortRateTree> impl, TimeGrid grid);

    [[nodiscard]] const TimeGrid& time_grid() const override { return grid_; }
    // The grid's index error for a time off the grid.
    void initialize(DiscretizedAsset& asset, Real t) override;
    void rollback(DiscretizedAsset& asset, Real to) override;
    // Nothing when `to` is close to the asset's time; "cannot roll the asset
    // back to {} (it is already at t = {})" when it is later; grid-index and
    // adjustment errors pass through.
    void partial_rollback(DiscretizedAsset& asset, Real to) override;
    [[nodiscard]] Real present_value(const DiscretizedAsset& asset) override;
    [[nodiscard]] std::vector<Real> grid(Real t) const override;

    // A copy of the state prices of level i.
    [[nodiscard]] std::vector<Real> state_prices(std::size_t i) { return state_prices_view(i); }
    // The state prices of level i, computing the levels up to it first; the
    // reference is valid until the next call.
    [[nodiscard]] const std::vector<Real>& state_prices_view(std::size_t i);

    [[nodiscard]] const ShortRateTree& impl() const noexcept { return *impl_; }

private:
    // The one-step discount factors of the nodes of level i, computed on the
    // first demand and kept: the state prices and every rollback over the
    // level read them, and their exponentials are the costly part of both.
    const Real* level_discounts(std::size_t i);

    std::shared_ptr<const ShortRateTree> impl_;
    TimeGrid grid_;
    std::vector<std::vector<Real>> state_prices_;
    // The next level's values are built here and swapped with the asset's:
    // a rollback allocates nothing per level. An adjustment that rolls other
    // assets back on this lattice uses it between two levels, never during one.
    std::vector<Real> scratch_;
    std::size_t widest_level_ = 1;
    // Every level but the last, one after another; level i starts at
    // discount_offsets_[i]. Pages are touched only for levels computed.
    std::unique_ptr<Real[]> discounts_;
    std::vector<std::size_t> discount_offsets_;
    std::vector<bool> discounted_;
};

}  // namespace orvane
