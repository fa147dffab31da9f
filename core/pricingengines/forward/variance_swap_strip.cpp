/*
 * Finds how many calls and puts of each strike reproduce a log payoff by straight segments. The
 * constructor checks, sorts and deduplicates both sides so that each runs outward from a shared
 * boundary strike, and proves that one more step of dk beyond either end is usable. weights then
 * walks the calls and the puts through append_side, which turns the slopes of payoff between
 * neighbouring strikes into option quantities for a given time.
 */
#include "core/pricingengines/forward/variance_swap_strip.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "core/math/comparison.hpp"

namespace orvane {

namespace variance_swap_strip_detail {

// Runs before sorting, so the size limits count repeated strikes. Positive strikes are needed
// because payoff takes the logarithm of their ratio to the boundary.
void check_raw_side(std::span<const Real> strikes) {
    ORV_REQUIRE(strikes.size() >= 2 && strikes.size() <= VarianceSwapStrip::MAX_RAW_STRIKES,
                "variance strip requires 2..4096 raw strikes per side");
    for (const Real k : strikes)
        ORV_REQUIRE(std::isfinite(k) && k > 0.0, "variance strip strikes must be finite and positive");
}

// Sorted copy without repeated strikes; `descending` for the put side.
std::vector<Real> distinct_sorted(std::span<const Real> strikes, bool descending) {
    std::vector<Real> sorted(strikes.begin(), strikes.end());
    if (descending)
        std::stable_sort(sorted.begin(), sorted.end(), [](Real a, Real b) { return total_cmp(b, a) < 0; });
    else
        std::stable_sort(sorted.begin(), sorted.end(), [](Real a, Real b) { return total_cmp(a, b) < 0; });
    // std::unique drops only adjacent equals, hence the sort first. A repeated strike left in
    // would give a zero-width segment in append_side.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// Appends one side's weights: strikes from the boundary outward, the last
// segment ending at the virtual strike `tail`.
void append_side(std::vector<VarianceOptionWeight>& out, const std::vector<Real>& strikes, Real tail, Real k0,
                 Real t, OptionType type) {
    // Starting from zero gives the boundary option the full slope of the first segment. Each later
    // option adds only the change in slope, since those nearer the boundary already supply the
    // rest.
    Real previous_slope = 0.0;
    for (std::size_t j = 0; j < strikes.size(); ++j) {
        const Real k = strikes[j];
        const Real next = j + 1 < strikes.size() ? strikes[j + 1] : tail;
        const Real df = VarianceSwapStrip::payoff(k0, next, t) - VarianceSwapStrip::payoff(k0, k, t);
        const Real dk = next - k;
        ORV_REQUIRE(std::isfinite(df) && std::isfinite(dk) && dk != 0.0, "nonfinite variance strip slope inputs");
        // On the put side the strikes fall while the payoff rises, so the absolute value gives
        // both sides outward slopes. With k0 = 100, t = 1 and calls at 100 and 110 with tail 120,
        // the payoffs 0, 0.00938 and 0.03536 give slopes 0.000938 and 0.002598, hence weights
        // 0.000938 and 0.001660.
        const Real slope = std::fabs(df / dk);
        const Real weight = slope - previous_slope;
        ORV_REQUIRE(std::isfinite(slope) && std::isfinite(weight), "nonfinite variance strip weight");
        out.push_back(VarianceOptionWeight{type, k, weight});
        previous_slope = slope;
    }
}

}  // namespace variance_swap_strip_detail

VarianceSwapStrip::VarianceSwapStrip(std::span<const Real> call_strikes, std::span<const Real> put_strikes, Real dk)
    : dk_(dk) {
    using namespace variance_swap_strip_detail;
    ORV_REQUIRE(std::isfinite(dk) && dk > 0.0, "variance strip dk must be finite and positive");
    check_raw_side(call_strikes);
    check_raw_side(put_strikes);
    call_strikes_ = distinct_sorted(call_strikes, false);
    put_strikes_ = distinct_sorted(put_strikes, true);
    ORV_REQUIRE(call_strikes_.size() >= 2 && put_strikes_.size() >= 2,
                "variance strip needs two distinct strikes per side");
    // Calls ascend and puts descend, so the fronts are the lowest call and the highest put. They
    // are compared without tolerance because a single k0 serves both sides.
    ORV_REQUIRE(call_strikes_.front() == put_strikes_.front(), "variance strip call/put boundary must match exactly");
    const Real highest_call = call_strikes_.back();
    const Real upper = highest_call + dk;
    // The second test catches a dk so small beside the strike that the sum rounds back to it,
    // which would leave the last segment without width.
    ORV_REQUIRE(std::isfinite(upper) && upper > highest_call, "variance strip upper tail must be finite and increasing");
    const Real lowest_put = put_strikes_.back();
    const Real lower = lowest_put - dk;
    ORV_REQUIRE(lower > 0.0 && lower < lowest_put, "variance strip lower tail must be positive and decreasing");
}

Real VarianceSwapStrip::payoff(Real k0, Real k, Real t) {
    const Real two_over_t = 2.0 / t;
    const Real ratio = k / k0;
    const Real moneyness = (k - k0) / k0;
    ORV_REQUIRE(std::isfinite(two_over_t) && std::isfinite(ratio) && ratio > 0.0 && std::isfinite(moneyness),
                "nonfinite variance log-payoff inputs");
    // Zero at k0 and positive on either side, as x - 1 - ln x is for any positive x other than 1.
    // Being convex, it steepens away from k0.
    const Real f = two_over_t * (moneyness - std::log(ratio));
    ORV_REQUIRE(std::isfinite(f), "nonfinite variance log payoff");
    return f;
}

std::vector<VarianceOptionWeight> VarianceSwapStrip::weights(Real t) const {
    using namespace variance_swap_strip_detail;
    ORV_REQUIRE(std::isfinite(t) && t > 0.0, "variance strip time must be finite and positive");
    const Real k0 = boundary_strike();
    std::vector<VarianceOptionWeight> out;
    out.reserve(call_strikes_.size() + put_strikes_.size());
    append_side(out, call_strikes_, call_strikes_.back() + dk_, k0, t, OptionType::Call);
    append_side(out, put_strikes_, put_strikes_.back() - dk_, k0, t, OptionType::Put);
    return out;
}

}  // namespace orvane
