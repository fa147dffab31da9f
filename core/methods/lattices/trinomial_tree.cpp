#include "core/methods/lattices/trinomial_tree.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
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

// The same with dx^2 = 3 v; sigma is sqrt(v), taken once per level.
Moves natural_moves(Real v, Real sigma, Real e) {
    return {(1.0 + e * e / v - e * SQRT_3 / sigma) / 6.0, (2.0 - e * e / v) / 3.0,
            (1.0 + e * e / v + e * SQRT_3 / sigma) / 6.0};
}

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

    // An Ornstein-Uhlenbeck mean is level + (x - level) exp(-speed dt): its
    // exponential is the same for every node of a level, so it is taken once
    // per level instead of once per node (the same operations, the same bits),
    // and a level is built in passes whose arithmetic runs over whole arrays.
    const auto* ou = dynamic_cast<const OrnsteinUhlenbeckProcess*>(&process);
    std::vector<Real> means;
    std::vector<Real> offsets;
    std::vector<char> shifted;
    if (ou != nullptr) {
        // room for the usual widths (one node more at either end per step);
        // a wider level only grows them
        means.reserve(2 * steps + 1);
        offsets.reserve(2 * steps + 1);
    }

    branchings_.resize(steps);
    std::int32_t j_min = 0;
    std::int32_t j_max = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        Branching& branching = branchings_[i];
        const auto nodes = static_cast<std::size_t>(static_cast<std::int64_t>(j_max) - j_min + 1);
        branching.k.resize(nodes);
        for (auto& p : branching.probabilities) p.resize(nodes);
        std::int32_t* const ks = branching.k.data();
        Real* const down = branching.probabilities[0].data();
        Real* const middle = branching.probabilities[1].data();
        Real* const up = branching.probabilities[2].data();
        const Real dx = dx_[i + 1];
        const Real dx_here = dx_[i];
        const Real v = variance[i];
        const Real sigma = std::sqrt(v);
        const bool floored_here = floored[i];
        std::int32_t k_min = branching.k_min;
        std::int32_t k_max = branching.k_max;

        if (ou == nullptr) {
            // any process: one node at a time, its errors in node order
            for (std::size_t node = 0; node < nodes; ++node) {
                // 64 bits: j_max may be the largest 32-bit value
                const std::int64_t j = static_cast<std::int64_t>(j_min) + static_cast<std::int64_t>(node);
                const Real x = x0_ + static_cast<Real>(j) * dx_here;
                const Real m = process.expectation(times[i], x, dt[i]);
                // one short of either end, so that k - 1 and k + 1 stay representable
                std::int32_t k = std::clamp(saturating_cast<std::int32_t>(std::floor((m - x0_) / dx + 0.5)),
                                            K_LOWEST, K_HIGHEST);
                bool moved = false;
                if (is_positive) {
                    const std::int32_t unshifted = k;
                    k = shift_above_zero(k, x0_, dx);
                    moved = k != unshifted;
                }
                const Real e = m - (x0_ + static_cast<Real>(k) * dx);
                const Moves p = floored_here ? floored_moves(v, e, dx) : natural_moves(v, sigma, e);
                // NaN probabilities (a zero or negative variance) are refused too.
                ORV_REQUIRE(floored_here || moved || (p.down >= 0.0 && p.middle >= 0.0 && p.up >= 0.0),
                            "negative probability in trinomial tree (unfloored regime) at step {}, node {}: p1={}, "
                            "p2={}, p3={} (v={}, dx={}, e={})",
                            i, j, p.down, p.middle, p.up, sigma, dx, e);
                ks[node] = k;
                down[node] = p.down;
                middle[node] = p.middle;
                up[node] = p.up;
                k_min = std::min(k_min, k);
                k_max = std::max(k_max, k);
            }
        } else {
            // The same arithmetic, node for node, in passes; nothing in the
            // first three can fail, so the errors still come in node order.
            means.resize(nodes);
            offsets.resize(nodes);
            Real* const m = means.data();
            Real* const e = offsets.data();
            const Real level = ou->level();
            const Real decay = std::exp(-ou->speed() * dt[i]);
            const Real x0 = x0_;
            for (std::size_t node = 0; node < nodes; ++node) {
                // j_min + node lies within [j_min, j_max]: it fits 32 bits
                const auto j = static_cast<std::int32_t>(static_cast<std::int64_t>(j_min) +
                                                         static_cast<std::int64_t>(node));
                const Real x = x0 + static_cast<Real>(j) * dx_here;
                m[node] = level + (x - level) * decay;
                e[node] = (m[node] - x0) / dx;
            }
            if (is_positive) shifted.assign(nodes, 0);
            for (std::size_t node = 0; node < nodes; ++node) {
                std::int32_t k = std::clamp(saturating_cast<std::int32_t>(std::floor(e[node] + 0.5)), K_LOWEST,
                                            K_HIGHEST);
                if (is_positive) {
                    const std::int32_t unshifted = k;
                    k = shift_above_zero(k, x0, dx);
                    shifted[node] = static_cast<char>(k != unshifted);
                }
                ks[node] = k;
                k_min = std::min(k_min, k);
                k_max = std::max(k_max, k);
            }
            for (std::size_t node = 0; node < nodes; ++node)
                e[node] = m[node] - (x0 + static_cast<Real>(ks[node]) * dx);
            if (floored_here) {
                for (std::size_t node = 0; node < nodes; ++node) {
                    const Moves p = floored_moves(v, e[node], dx);
                    down[node] = p.down;
                    middle[node] = p.middle;
                    up[node] = p.up;
                }
            } else {
                for (std::size_t node = 0; node < nodes; ++node) {
                    const Moves p = natural_moves(v, sigma, e[node]);
                    down[node] = p.down;
                    middle[node] = p.middle;
                    up[node] = p.up;
                }
                // NaN probabilities (a zero or negative variance) are refused too.
                for (std::size_t node = 0; node < nodes; ++node) {
                    ORV_REQUIRE((is_positive && shifted[node] != 0) ||
                                    (down[node] >= 0.0 && middle[node] >= 0.0 && up[node] >= 0.0),
                                "negative probability in trinomial tree (unfloored regime) at step {}, node {}: "
                                "p1={}, p2={}, p3={} (v={}, dx={}, e={})",
                                i, static_cast<std::int64_t>(j_min) + static_cast<std::int64_t>(node), down[node],
                                middle[node], up[node], sigma, dx, e[node]);
                }
            }
        }
        branching.k_min = k_min;
        branching.k_max = k_max;
        branching.j_min = k_min - 1;
        branching.j_max = k_max + 1;
        j_min = branching.j_min;
        j_max = branching.j_max;
    }
}

}  // namespace orvane
