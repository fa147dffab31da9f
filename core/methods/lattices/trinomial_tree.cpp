#include "core/methods/lattices/trinomial_tree.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <new>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/comparison.hpp"
#include "core/memory_budget.hpp"
#include "core/processes/ornstein_uhlenbeck_process.hpp"

namespace orvane {

namespace {

constexpr Real SQRT_3 = 1.7320508075688772;
constexpr std::int32_t K_LOWEST = -2147483647;
constexpr std::int32_t K_HIGHEST = 2147483646;

struct Moves {
    Real down;
    Real middle;
    Real up;
};

// Moves matching mean offset e and variance v on spacing dx.
Moves floored_moves(Real v, Real e, Real dx) {
    return {(v + e * e - e * dx) / (2.0 * dx * dx), 1.0 - (v + e * e) / (dx * dx),
            (v + e * e + e * dx) / (2.0 * dx * dx)};
}

// The same with dx^2 = 3 v; sigma is sqrt(v).
Moves natural_moves(Real v, Real sigma, Real e) {
    return {(1.0 + e * e / v - e * SQRT_3 / sigma) / 6.0, (2.0 - e * e / v) / 3.0,
            (1.0 + e * e / v + e * SQRT_3 / sigma) / 6.0};
}

// What a tree holds with the lattice that carries it: per level its grid time
// and step, spacing, variance, branching and the lattice's level bookkeeping
// with the allocator's headers of its vectors (about 300 bytes measured); per
// node a state price and a one-step discount. A non-OU tree also keeps a move
// table entry (k and three probabilities) per node.
constexpr std::size_t BYTES_PER_LEVEL = 384;
constexpr std::size_t BYTES_PER_NODE = 2 * sizeof(Real);
constexpr std::size_t BYTES_PER_TABLE_NODE = sizeof(std::int32_t) + 3 * sizeof(Real);

// The smallest k' >= k whose down move x0 + (k' - 1) dx lies above 0.
std::int32_t shift_above_zero(std::int32_t k, Real x0, Real dx) {
    // A zero spacing cannot climb: the loop below would never end.
    ORV_REQUIRE(dx > 0.0 || x0 > 0.0, "trinomial tree cannot keep its nodes positive with zero spacing");
    if (dx > 0.0 && std::isfinite(dx)) {
        // jump close below the answer; the loop settles the last steps exactly
        k = std::max(k, saturating_cast<std::int32_t>(std::floor(-x0 / dx) - 1.0));
    }
    while (x0 + static_cast<Real>(k - 1) * dx <= 0.0 && k < K_HIGHEST) ++k;
    return k;
}

}  // namespace

std::shared_ptr<const TrinomialTree> TrinomialTree::make(const StochasticProcess1D& process, TimeGrid grid,
                                                         bool is_positive) {
    return std::make_shared<const TrinomialTree>(process, std::move(grid), is_positive);
}

TrinomialTree::TrinomialTree(const StochasticProcess1D& process, TimeGrid grid, bool is_positive)
    : grid_(std::move(grid)), x0_(process.x0()), levels_(grid_.size()) {
    ORV_REQUIRE(levels_ >= 2, "null time steps for trinomial tree");
    const std::size_t steps = levels_ - 1;
    const auto times = grid_.times();
    const auto dt = grid_.steps();

    std::vector<Real> variance(steps);
    Real dt_largest = 0.0;
    Real variance_largest = 0.0;
    for (std::size_t i = 0; i < steps; ++i) {
        variance[i] = process.variance(times[i], 0.0, dt[i]);
        dt_largest = std::fmax(dt_largest, dt[i]);
        variance_largest = std::fmax(variance_largest, variance[i]);
    }
    // Steps much shorter than the longest get the longest step's spacing, so
    // that a short step between two mandatory times does not crowd the level.
    const Real dt_floor = 0.01 * dt_largest;
    const Real dx_floor = std::sqrt(3.0 * variance_largest);

    dx_.assign(levels_, 0.0);
    std::vector<bool> floored(steps, false);
    for (std::size_t i = 0; i < steps; ++i) {
        const Real dx_natural = std::sqrt(variance[i]) * SQRT_3;
        dx_[i + 1] = dt[i] < dt_floor ? std::fmax(dx_natural, dx_floor) : dx_natural;
        floored[i] = dx_[i + 1] > dx_natural;
    }

    // The middle descendant at step i of a node whose mean is m.
    const auto middle_of = [&](std::size_t i, Real m) {
        const Real dx = dx_[i + 1];
        // one short of either end, so that k - 1 and k + 1 stay representable
        const std::int32_t k =
            std::clamp(saturating_cast<std::int32_t>(std::floor((m - x0_) / dx + 0.5)), K_LOWEST, K_HIGHEST);
        return is_positive ? shift_above_zero(k, x0_, dx) : k;
    };

    // The move of node j at step i from its mean m; refuses negative
    // probabilities in the natural regime.
    struct NodeMove {
        std::int32_t k;
        Moves p;
    };
    const auto move_of = [&](std::size_t i, std::int64_t j, Real m) {
        const Real dx = dx_[i + 1];
        const Real v = variance[i];
        // one short of either end, so that k - 1 and k + 1 stay representable
        std::int32_t k =
            std::clamp(saturating_cast<std::int32_t>(std::floor((m - x0_) / dx + 0.5)), K_LOWEST, K_HIGHEST);
        bool shifted = false;
        if (is_positive) {
            const std::int32_t unshifted = k;
            k = shift_above_zero(k, x0_, dx);
            shifted = k != unshifted;
        }
        const Real e = m - (x0_ + static_cast<Real>(k) * dx);
        const Real sigma = std::sqrt(v);
        const Moves p = floored[i] ? floored_moves(v, e, dx) : natural_moves(v, sigma, e);
        // NaN probabilities (a zero or negative variance) are refused too.
        ORV_REQUIRE(floored[i] || shifted || (p.down >= 0.0 && p.middle >= 0.0 && p.up >= 0.0),
                    "negative probability in trinomial tree (unfloored regime) at step {}, node {}: p1={}, "
                    "p2={}, p3={} (v={}, dx={}, e={})",
                    i, j, p.down, p.middle, p.up, sigma, dx, e);
        return NodeMove{k, p};
    };

    // An Ornstein-Uhlenbeck node's move depends only on its position j and
    // on the step's spacings, length and variance: the mean is
    // level + (x - level) exp(-speed dt) with x = x0 + j dx. Steps alike in
    // all four (a regular grid has few distinct step lengths, to the bit)
    // share one table of moves, each position computed once, by the same
    // operations as node by node. Any other process gets a table per step.
    const auto* ou = dynamic_cast<const OrnsteinUhlenbeckProcess*>(&process);

    // An Ornstein-Uhlenbeck mean grows with the node's position, and so does
    // its middle descendant: a level's extremes descend from the previous
    // level's extremes. Their walk sizes the tree in one pass over the levels,
    // before anything is built, so that a tree too large for the memory (the
    // nodes grow with the square of the steps) is refused at once rather than
    // after minutes of building. Non-finite spacings or decays leave the size
    // unknown; the build below then fails on its own terms.
    std::vector<Real> decays;
    if (ou != nullptr) {
        decays.resize(steps);
        for (std::size_t i = 0; i < steps; ++i) decays[i] = std::exp(-ou->speed() * dt[i]);
        std::size_t bytes = saturating_mul(levels_, BYTES_PER_LEVEL);
        bytes = saturating_add(bytes, BYTES_PER_NODE);  // level 0
        std::int64_t low = 0;
        std::int64_t high = 0;
        const Real level = ou->level();
        bool known = std::isfinite(x0_) && std::isfinite(level);
        for (std::size_t i = 0; i < steps && known; ++i) {
            const Real dx_here = dx_[i];
            const Real dx_next = dx_[i + 1];
            const Real decay = decays[i];
            known = std::isfinite(dx_next) && dx_next > 0.0 && std::isfinite(decay) && decay >= 0.0;
            if (!known) break;
            const auto mean = [&](std::int64_t j) {
                const Real x = x0_ + static_cast<Real>(j) * dx_here;
                return level + (x - level) * decay;
            };
            low = static_cast<std::int64_t>(middle_of(i, mean(low))) - 1;
            high = static_cast<std::int64_t>(middle_of(i, mean(high))) + 1;
            known = known && low <= high;
            bytes = saturating_add(bytes, saturating_mul(static_cast<std::size_t>(high - low + 1), BYTES_PER_NODE));
        }
        if (known) require_memory(bytes, "the trinomial tree");
    }

    // A table under construction: positions center, center + 1, ... in
    // `above`; center - 1, center - 2, ... in `below`.
    struct Growing {
        std::int64_t center;
        std::vector<NodeMove> above;
        std::vector<NodeMove> below;
        [[nodiscard]] const NodeMove& at(std::int64_t j) const {
            return j >= center ? above[static_cast<std::size_t>(j - center)]
                               : below[static_cast<std::size_t>(center - 1 - j)];
        }
    };
    using Key = std::array<std::uint64_t, 5>;
    std::map<Key, std::size_t> table_of;
    std::vector<Growing> growing;
    std::vector<std::size_t> level_table(steps);
    std::vector<NodeMove> front;

    branchings_.resize(steps);
    std::int32_t j_min = 0;
    std::int32_t j_max = 0;
    // a table of any other process: refused once the tables and the lattice
    // would outgrow the room there was before the first; the budget counts
    // what is in use, the tables built so far among it, so it is read once
    std::size_t table_bytes = saturating_mul(levels_, BYTES_PER_LEVEL);
    const std::size_t table_budget = ou == nullptr ? memory_budget_bytes() : 0;
    for (std::size_t i = 0; i < steps; ++i) {
        poll_interrupt();  // a level costs its nodes: large trees take seconds
        Branching& branching = branchings_[i];
        const auto nodes = static_cast<std::size_t>(static_cast<std::int64_t>(j_max) - j_min + 1);
        const Real dx_here = dx_[i];
        std::int32_t k_min = branching.k_min;
        std::int32_t k_max = branching.k_max;

        if (ou == nullptr) {
            // any process: its own table, one node at a time, errors in node order
            table_bytes = saturating_add(table_bytes,
                                         saturating_mul(nodes, saturating_add(BYTES_PER_NODE, BYTES_PER_TABLE_NODE)));
            require_memory(table_bytes, table_budget, "the trinomial tree");
            MoveTable table;
            table.k.resize(nodes);
            for (auto& p : table.probabilities) p.resize(nodes);
            for (std::size_t node = 0; node < nodes; ++node) {
                // 64 bits: j_max may be the largest 32-bit value
                const std::int64_t j = static_cast<std::int64_t>(j_min) + static_cast<std::int64_t>(node);
                const Real x = x0_ + static_cast<Real>(j) * dx_here;
                const NodeMove move = move_of(i, j, process.expectation(times[i], x, dt[i]));
                table.k[node] = move.k;
                table.probabilities[0][node] = move.p.down;
                table.probabilities[1][node] = move.p.middle;
                table.probabilities[2][node] = move.p.up;
                k_min = std::min(k_min, move.k);
                k_max = std::max(k_max, move.k);
            }
            level_table[i] = tables_.size();
            tables_.push_back(std::move(table));
        } else {
            const Key key{std::bit_cast<std::uint64_t>(dx_here), std::bit_cast<std::uint64_t>(dx_[i + 1]),
                          std::bit_cast<std::uint64_t>(dt[i]), std::bit_cast<std::uint64_t>(variance[i]),
                          floored[i] ? 1u : 0u};
            const auto [found, fresh] = table_of.try_emplace(key, growing.size());
            if (fresh) growing.push_back(Growing{j_min, {}, {}});
            Growing& table = growing[found->second];
            level_table[i] = found->second;
            const Real level = ou->level();
            const Real decay = decays[i];
            const auto mean = [&](std::int64_t j) {
                const Real x = x0_ + static_cast<Real>(j) * dx_here;
                return level + (x - level) * decay;
            };
            // the positions new to the table, in ascending order so that the
            // first refused one is the one a node-by-node pass meets first
            const std::int64_t lowest = table.center - static_cast<std::int64_t>(table.below.size());
            front.clear();
            for (std::int64_t j = j_min; j < lowest; ++j) front.push_back(move_of(i, j, mean(j)));
            for (std::int64_t j = table.center + static_cast<std::int64_t>(table.above.size()); j <= j_max; ++j)
                table.above.push_back(move_of(i, j, mean(j)));
            for (auto it = front.rbegin(); it != front.rend(); ++it) table.below.push_back(*it);
            for (std::int64_t j = j_min; j <= j_max; ++j) {
                const std::int32_t k = table.at(j).k;
                k_min = std::min(k_min, k);
                k_max = std::max(k_max, k);
            }
        }
        branching.k_min = k_min;
        branching.k_max = k_max;
        branching.j_min = k_min - 1;
        branching.j_max = k_max + 1;
        j_min = branching.j_min;
        j_max = branching.j_max;
    }

    // Lay each growing table out flat; the branchings view them.
    std::vector<std::int64_t> first_position(growing.size());
    if (ou != nullptr) {
        tables_.reserve(growing.size());
        for (std::size_t t = 0; t < growing.size(); ++t) {
            const Growing& g = growing[t];
            MoveTable table;
            const std::size_t size = g.below.size() + g.above.size();
            table.k.reserve(size);
            for (auto& p : table.probabilities) p.reserve(size);
            const auto append = [&table](const NodeMove& move) {
                table.k.push_back(move.k);
                table.probabilities[0].push_back(move.p.down);
                table.probabilities[1].push_back(move.p.middle);
                table.probabilities[2].push_back(move.p.up);
            };
            for (auto it = g.below.rbegin(); it != g.below.rend(); ++it) append(*it);
            for (const NodeMove& move : g.above) append(move);
            first_position[t] = g.center - static_cast<std::int64_t>(g.below.size());
            tables_.push_back(std::move(table));
        }
    }
    std::int64_t level_j_min = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        Branching& branching = branchings_[i];
        const MoveTable& table = tables_[level_table[i]];
        const std::size_t nodes = size(i);
        const auto offset =
            ou != nullptr ? static_cast<std::size_t>(level_j_min - first_position[level_table[i]]) : std::size_t{0};
        branching.k = std::span<const std::int32_t>(table.k).subspan(offset, nodes);
        for (std::size_t b = 0; b < 3; ++b)
            branching.probabilities[b] = std::span<const Real>(table.probabilities[b]).subspan(offset, nodes);
        level_j_min = branching.j_min;
    }
}

}  // namespace orvane
