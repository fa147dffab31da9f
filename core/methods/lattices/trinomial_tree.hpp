// TrinomialTree: a recombining trinomial tree of a one-dimensional process on
// a time grid. Each level has evenly spaced nodes; each node moves to three
// neighbouring nodes of the next level with probabilities that match the mean
// and variance of the process over the step. Only the branchings and the
// spacings are stored; node values are computed on demand. Immutable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/math/time_grid.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/types.hpp"

namespace orvane {

// The moves from level i to level i+1: views into the tree's move tables.
struct Branching {
    // Per node of level i: the position at level i+1 of its middle descendant.
    std::span<const std::int32_t> k;
    // Per branch (0 down, 1 middle, 2 up), per node of level i.
    std::array<std::span<const Real>, 3> probabilities;
    std::int32_t k_min = 2147483647;
    std::int32_t j_min = 2147483647;
    std::int32_t k_max = -2147483647 - 1;
    std::int32_t j_max = -2147483647 - 1;

    // The node index at level i+1 reached from node `index` by `branch`.
    [[nodiscard]] std::size_t descendant(std::size_t index, std::size_t branch) const noexcept {
        return static_cast<std::size_t>(static_cast<std::int64_t>(k[index]) - j_min +
                                        static_cast<std::int64_t>(branch) - 1);
    }
    // The nodes of level i+1.
    [[nodiscard]] std::size_t size() const noexcept {
        return static_cast<std::size_t>(static_cast<std::int64_t>(j_max) - j_min + 1);
    }
};

class TrinomialTree {
public:
    // Fails with "null time steps for trinomial tree" for a one-time grid, and
    // with "negative probability in trinomial tree (unfloored regime) at step
    // {}, node {}: ..." when a node's moves cannot match the process; errors
    // of the process's x0, variance and expectation pass through.
    // `is_positive` keeps every down move above 0. A tree that, with the
    // lattice carrying it, would outgrow the memory is refused with
    // std::bad_alloc (before building, for an Ornstein-Uhlenbeck process); the
    // build polls the interrupt hook at every level.
    [[nodiscard]] static std::shared_ptr<const TrinomialTree> make(const StochasticProcess1D& process,
                                                                   TimeGrid grid, bool is_positive = false);
    TrinomialTree(const StochasticProcess1D& process, TimeGrid grid, bool is_positive);
    // The branchings view the tree's own tables: a copy would view the original's.
    TrinomialTree(const TrinomialTree&) = delete;
    TrinomialTree& operator=(const TrinomialTree&) = delete;

    // The number of levels (the grid's size).
    [[nodiscard]] std::size_t levels() const noexcept { return levels_; }
    // The nodes of level i.
    [[nodiscard]] std::size_t size(std::size_t i) const noexcept { return i == 0 ? 1 : branchings_[i - 1].size(); }
    // The spacing of level i (0 at level 0).
    [[nodiscard]] Real dx(std::size_t i) const noexcept { return dx_[i]; }
    // The state at node `index` of level i.
    [[nodiscard]] Real underlying(std::size_t i, std::size_t index) const noexcept {
        if (i == 0) return x0_;
        return x0_ + (static_cast<Real>(branchings_[i - 1].j_min) + static_cast<Real>(index)) * dx_[i];
    }
    // The node index at level i+1 reached from node `index` of level i by
    // `branch` (0 down, 1 middle, 2 up).
    [[nodiscard]] std::size_t descendant(std::size_t i, std::size_t index, std::size_t branch) const noexcept {
        return branchings_[i].descendant(index, branch);
    }
    [[nodiscard]] Real probability(std::size_t i, std::size_t index, std::size_t branch) const noexcept {
        return branchings_[i].probabilities[branch][index];
    }
    [[nodiscard]] const Branching& branching(std::size_t i) const noexcept { return branchings_[i]; }
    [[nodiscard]] const TimeGrid& time_grid() const noexcept { return grid_; }
    [[nodiscard]] Real x0() const noexcept { return x0_; }

private:
    // The moves of consecutive node positions; levels view a range of one.
    struct MoveTable {
        std::vector<std::int32_t> k;
        std::array<std::vector<Real>, 3> probabilities;
    };

    std::vector<MoveTable> tables_;
    std::vector<Branching> branchings_;
    std::vector<Real> dx_;
    TimeGrid grid_;
    Real x0_;
    std::size_t levels_;
};

}  // namespace orvane
