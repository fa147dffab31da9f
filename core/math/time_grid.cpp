/*
 * Builds time grids and looks up their nodes. The two factories check and sort the requested
 * times, drop near-duplicates, lay out nodes from 0 and pass both lists to the private
 * constructor, which derives the steps. The public constructor fills an even grid directly. index
 * relies on the ascending order of the nodes that all of these produce.
 */
#include "core/math/time_grid.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace timegrid_detail {

// Sorted by total order (-0 before +0); of a cluster of equal or close_enough
// times the smallest survives.
std::vector<Real> sorted_distinct(std::vector<Real> times) {
    std::sort(times.begin(), times.end(), [](Real a, Real b) { return total_cmp(a, b) < 0; });
    std::vector<Real> kept;
    kept.reserve(times.size());
    // Each time is compared with the last survivor, not with its dropped neighbour, so a chain of
    // close times cannot merge into one across a wide span.
    for (Real t : times)
        if (kept.empty() || !(t == kept.back() || close_enough(t, kept.back()))) kept.push_back(t);
    return kept;
}

// The count arrives as a Real so that a huge or infinite one can be refused before it is converted
// to an integer; a NaN fails the comparison too.
void require_step_count(Real steps) {
    ORV_REQUIRE(steps <= static_cast<Real>(TimeGrid::MAX_STEPS), "time grid would need more than {} steps",
                TimeGrid::MAX_STEPS);
}

}  // namespace timegrid_detail

// `times` must not be empty, or size() - 1 would wrap around.
TimeGrid::TimeGrid(std::vector<Real> times, std::vector<Real> mandatory)
    : times_(std::move(times)), mandatory_(std::move(mandatory)) {
    steps_.resize(times_.size() - 1);
    for (std::size_t i = 0; i + 1 < times_.size(); ++i) steps_[i] = times_[i + 1] - times_[i];
}

TimeGrid::TimeGrid(Real end, std::size_t steps) {
    ORV_REQUIRE(end > 0.0, "negative times not allowed");
    ORV_REQUIRE(steps >= 1, "at least one step required");
    timegrid_detail::require_step_count(static_cast<Real>(steps));
    const Real dt = end / static_cast<Real>(steps);
    times_.resize(steps + 1);
    // Multiplying by i keeps rounding from building up along the grid. The last node may still
    // differ from `end` in its final digits, while the mandatory time is `end` itself.
    for (std::size_t i = 0; i <= steps; ++i) times_[i] = dt * static_cast<Real>(i);
    steps_.assign(steps, dt);
    mandatory_.assign(1, end);
}

TimeGrid TimeGrid::from_mandatory_times(std::span<const Real> times) {
    ORV_REQUIRE(!times.empty(), "empty time sequence");
    for (Real t : times) ORV_REQUIRE(std::isfinite(t) && t >= 0.0, "invalid grid time");
    std::vector<Real> mandatory = timegrid_detail::sorted_distinct({times.begin(), times.end()});
    // After sorting, the last time is the largest, so this refuses a set holding nothing but
    // zeros.
    ORV_REQUIRE(mandatory.back() > 0.0, "positive grid end required");
    std::vector<Real> nodes;
    nodes.reserve(mandatory.size() + 1);
    // The added 0 becomes a node but not a mandatory time: 0.5 and 2 give nodes 0, 0.5, 2 and
    // steps 0.5, 1.5.
    if (mandatory.front() > 0.0) nodes.push_back(0.0);
    nodes.insert(nodes.end(), mandatory.begin(), mandatory.end());
    return TimeGrid(std::move(nodes), std::move(mandatory));
}

TimeGrid TimeGrid::with_mandatory_times(std::span<const Real> times, std::size_t steps) {
    ORV_REQUIRE(!times.empty(), "empty time sequence");
    ORV_ASSERT(std::none_of(times.begin(), times.end(), [](Real t) { return std::isnan(t); }),
               "time-grid mandatory times must be totally ordered");
    std::vector<Real> mandatory = timegrid_detail::sorted_distinct({times.begin(), times.end()});
    ORV_REQUIRE(mandatory.front() >= 0.0, "negative times not allowed");
    // An infinite time would ask for infinitely many sub-steps.
    ORV_REQUIRE(std::isfinite(mandatory.back()), "invalid grid time");

    Real h;
    if (steps > 0) {
        h = mandatory.back() / static_cast<Real>(steps);
    } else {
        // the smallest positive gap, the first gap being the first time itself
        bool any = false;
        h = 0.0;
        for (std::size_t i = 0; i < mandatory.size(); ++i) {
            const Real gap = i == 0 ? mandatory[0] : mandatory[i] - mandatory[i - 1];
            // A first time of 0 is the grid start and leaves no gap; counting it would make h
            // zero.
            if (i == 0 && gap == 0.0) continue;
            h = any ? std::min(h, gap) : gap;
            any = true;
        }
        ORV_REQUIRE(any, "not enough distinct points in time grid");
    }

    // Count the sub-steps before allocating anything.
    Real total = 0.0;
    {
        Real begin = 0.0;
        for (Real t : mandatory) {
            // At least one sub-step per gap means the total can exceed `steps`: times 0.1 and 1
            // with steps = 1 give h = 1 and two sub-steps. A time of 0 is already the first node.
            if (t != 0.0) total += std::max(std::round((t - begin) / h), 1.0);
            begin = t;
        }
    }
    timegrid_detail::require_step_count(total);

    std::vector<Real> nodes;
    nodes.reserve(static_cast<std::size_t>(total) + 1);
    nodes.push_back(0.0);
    Real begin = 0.0;
    for (Real t : mandatory) {
        if (t != 0.0) {
            // The same rounding as in the count keeps the reserved size exact. Times 1 and 2.5
            // with steps = 0 give h = 1, then 1 and 2 sub-steps, so the nodes are 0, 1, 1.75 and
            // 2.5.
            const auto n = static_cast<std::size_t>(std::max(std::round((t - begin) / h), 1.0));
            const Real d = (t - begin) / static_cast<Real>(n);
            for (std::size_t k = 1; k <= n; ++k) nodes.push_back(begin + d * static_cast<Real>(k));
        }
        // Restarting from t itself, not from the last computed node, stops rounding from carrying
        // into the next gap.
        begin = t;
    }
    return TimeGrid(std::move(nodes), std::move(mandatory));
}

std::size_t TimeGrid::index(Real t) const {
    // Finds the first node not below t; the nearest node is that one or the one before it, with
    // ties going to the earlier.
    const auto below = static_cast<std::size_t>(std::lower_bound(times_.begin(), times_.end(), t) - times_.begin());
    std::size_t i;
    if (below == 0) {
        i = 0;
    } else if (below == times_.size()) {
        i = times_.size() - 1;
    } else {
        const Real dt_lower = t - times_[below - 1];
        const Real dt_upper = times_[below] - t;
        i = dt_upper < dt_lower ? below : below - 1;
    }
    // Being nearest is not enough: on nodes 0, 0.5 and 1, t = 0.7 selects 0.5 and is then refused.
    ORV_REQUIRE(t == times_[i] || close_enough(t, times_[i]),
                "using inadequate time grid: no node is close enough to the required time t = {} (closest node is "
                "t1 = {})",
                t, times_[i]);
    return i;
}

}  // namespace orvane
