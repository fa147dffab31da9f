// ShortRateTree: a trinomial tree of a short-rate model's state variable,
// with the dynamics that turn a node into a one-period discount factor.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <span>

#include "core/math/time_grid.hpp"
#include "core/methods/lattices/trinomial_tree.hpp"
#include "core/models/shortrate/short_rate_dynamics.hpp"
#include "core/types.hpp"

namespace orvane {

class ShortRateTree {
public:
    // `tree` and `dynamics` are never null; `grid` is the tree's grid.
    ShortRateTree(std::shared_ptr<const TrinomialTree> tree, std::shared_ptr<const ShortRateDynamics> dynamics,
                  TimeGrid grid, Real spread = 0.0);

    [[nodiscard]] const TrinomialTree& tree() const noexcept { return *tree_; }
    [[nodiscard]] const std::shared_ptr<const TrinomialTree>& shared_tree() const noexcept { return tree_; }
    [[nodiscard]] const std::shared_ptr<const ShortRateDynamics>& dynamics() const noexcept { return dynamics_; }
    [[nodiscard]] const TimeGrid& time_grid() const noexcept { return grid_; }
    [[nodiscard]] Real spread() const noexcept { return spread_; }

    // exp(-(short_rate(t_i, x) + spread) dt_i) at node `index` of level i.
    [[nodiscard]] Real discount(std::size_t i, std::size_t index) const {
        const Real x = tree_->underlying(i, index);
        const Real r = dynamics_->short_rate(grid_[i], x) + spread_;
        return std::exp(-r * grid_.steps()[i]);
    }
    // discount(i, j) for every node j of level i, into `out` (one per node).
    void discounts(std::size_t i, std::span<Real> out) const;

private:
    std::shared_ptr<const TrinomialTree> tree_;
    std::shared_ptr<const ShortRateDynamics> dynamics_;
    TimeGrid grid_;
    Real spread_;
};

}  // namespace orvane
