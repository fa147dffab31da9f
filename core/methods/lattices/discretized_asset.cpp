/*
 * Connects an asset to the lattice that rolls it back. initialize stores the lattice, and the
 * rollback and present-value calls then pass the asset itself to it, so the lattice works on the
 * asset's values and time. The two adjustments are guarded by the time of their last run, which
 * makes repeated requests at one time harmless.
 */
#include "core/methods/lattices/discretized_asset.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

constexpr const char* NOT_INITIALIZED = "asset is not initialized on any method";

// The grid time nearest to t; the earlier of two equally near ones.
Real nearest_grid_time(std::span<const Real> times, Real t) {
    // Needs a sorted, non-empty grid. On 0, 0.5, 1.0 with t = 0.7 the index is 2; 0.3 is not less
    // than 0.2, so 0.5 is returned.
    const auto below = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), t) - times.begin());
    if (below == 0) return times.front();
    if (below == times.size()) return times.back();
    return times[below] - t < t - times[below - 1] ? times[below] : times[below - 1];
}

}  // namespace

void DiscretizedAsset::initialize(std::shared_ptr<Lattice> method, Real t) {
    // The method is stored before it is called, so it stays in place even if its initialize
    // throws.
    base_.method = std::move(method);
    base_.method->initialize(*this, t);
}

const std::shared_ptr<Lattice>& DiscretizedAsset::require_method() const {
    ORV_REQUIRE(base_.method != nullptr, NOT_INITIALIZED);
    return base_.method;
}

void DiscretizedAsset::rollback(Real to) {
    // a copy: the lattice may outlive a re-initialisation made during the roll
    const std::shared_ptr<Lattice> method = require_method();
    method->rollback(*this, to);
}

void DiscretizedAsset::partial_rollback(Real to) {
    const std::shared_ptr<Lattice> method = require_method();
    method->partial_rollback(*this, to);
}

Real DiscretizedAsset::present_value() {
    const std::shared_ptr<Lattice> method = require_method();
    return method->present_value(*this);
}

void DiscretizedAsset::pre_adjust_values() {
    // The last-run time starts at MAX_REAL, far from ordinary times, so the first request runs the
    // hook.
    if (close_enough(base_.time, base_.latest_pre_adjustment)) return;
    pre_adjust_values_impl();
    base_.latest_pre_adjustment = base_.time;
}

void DiscretizedAsset::post_adjust_values() {
    if (close_enough(base_.time, base_.latest_post_adjustment)) return;
    post_adjust_values_impl();
    base_.latest_post_adjustment = base_.time;
}

void DiscretizedAsset::adjust_values() {
    pre_adjust_values();
    post_adjust_values();
}

bool DiscretizedAsset::is_on_time(Real t) const {
    ORV_ASSERT(base_.method != nullptr, NOT_INITIALIZED);
    // t is snapped to the grid first: on a grid of 0, 0.5, 1.0, a t of 0.7 counts as on time while
    // the asset stands at 0.5.
    return close_enough(nearest_grid_time(base_.method->time_grid().times(), t), base_.time);
}

}  // namespace orvane
