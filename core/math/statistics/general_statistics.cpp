/*
 * Keeps weighted samples in one vector and derives every statistic from it on demand. Moments make
 * a pass for the mean and another for the deviations about it, so nothing is cached between calls.
 * Percentile queries share a helper that sorts the vector in place, and the sorted flag spares
 * later queries the work until another sample arrives. Because sums follow storage order, the last
 * digits of a moment may differ before and after such a sort.
 */
#include "core/math/statistics/general_statistics.hpp"

#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "core/memory_budget.hpp"

namespace orvane {

void GeneralStatistics::add_weighted(Real value, Real weight) {
    ORV_REQUIRE(!std::isnan(value), "sample value must not be NaN");
    ORV_REQUIRE(weight >= 0.0, "negative weight ({}) not allowed", weight);
    samples_.push_back({value, weight});
    // Cleared on every add, even if the new value happens to extend the ascending order.
    sorted_ = false;
}

void GeneralStatistics::reserve(std::size_t additional) {
    const std::size_t total = saturating_add(samples_.size(), additional);
    // lazily granted pages would let a store beyond the machine's memory start
    require_memory(saturating_mul(total, sizeof(WeightedSample)), "the stored samples");
    samples_.reserve(total);
}

void GeneralStatistics::reset() {
    // Swapping with an empty temporary frees the buffer, whereas clear() would keep the capacity.
    std::vector<WeightedSample>().swap(samples_);
    sorted_ = true;
}

Real GeneralStatistics::weight_sum() const noexcept {
    // Negative zero is the exact identity of addition: starting from +0.0 would lose the sign of a
    // sum of negative zeros.
    Real w = -0.0;
    for (const auto& s : samples_) w += s.weight;
    return w;
}

Real GeneralStatistics::mean() const {
    ORV_REQUIRE(!samples_.empty(), "empty sample set");
    Real wv = 0.0;
    Real w = -0.0;
    for (const auto& s : samples_) {
        wv += s.weight * s.value;
        w += s.weight;
    }
    // When all weights are zero and the values finite this is 0/0, a NaN rather than an error.
    return wv / w;
}

GeneralStatistics::Moments GeneralStatistics::central_moments(int order) const {
    const Real m = mean();
    // Sums above the requested order stay 0, so a caller must ask for the highest one it reads.
    Moments r{static_cast<Real>(samples_.size()), weight_sum(), 0.0, 0.0, 0.0};
    for (const auto& s : samples_) {
        const Real d = s.value - m;
        const Real d2 = d * d;
        r.m2 += s.weight * d2;
        if (order >= 3) r.m3 += s.weight * (d2 * d);
        if (order >= 4) r.m4 += s.weight * (d2 * d2);
    }
    return r;
}

Real GeneralStatistics::variance() const {
    ORV_REQUIRE(samples_.size() > 1, "sample number <= 1: insufficient");
    const Moments c = central_moments(2);
    // The correction n/(n-1) uses the number of samples, not the weight, so a zero-weight sample
    // still counts. Values 1 and 3 with unit weights give (2/2) * 2/1 = 2.
    return (c.m2 / c.w) * c.n / (c.n - 1.0);
}

Real GeneralStatistics::standard_deviation() const { return std::sqrt(variance()); }

Real GeneralStatistics::error_estimate() const {
    ORV_REQUIRE(samples_.size() > 1, "sample number <= 1: insufficient");
    const Moments c = central_moments(2);
    return std::sqrt((c.m2 / c.w) * c.n / (c.n - 1.0) / c.n);
}

Real GeneralStatistics::skewness() const {
    ORV_REQUIRE(samples_.size() > 2, "sample number <= 2: insufficient");
    const Moments c = central_moments(3);
    const Real n = c.n;
    const Real s = std::sqrt((c.m2 / c.w) * n / (n - 1.0));
    // The deviation s already carries the n/(n-1) correction, and the factors in front complete
    // the small-sample adjustment; n - 2 is why three samples are needed.
    return n / (n - 2.0) * (n / (n - 1.0) * ((c.m3 / c.w) / (s * s * s)));
}

Real GeneralStatistics::kurtosis() const {
    ORV_REQUIRE(samples_.size() > 3, "sample number <= 3: insufficient");
    const Moments c = central_moments(4);
    const Real n = c.n;
    const Real var = (c.m2 / c.w) * n / (n - 1.0);
    // For 1, 2, 3, 4 with unit weights the first term is 13.333 * 0.9225 = 12.3 and the second
    // -13.5, giving -1.2. The divisor n - 3 demands at least four samples.
    return (n + 1.0) / (n - 3.0) * (n / (n - 1.0) * (n / (n - 2.0))) * ((c.m4 / c.w) / (var * var)) +
           (n - 1.0) / (n - 3.0) * ((n - 1.0) / (n - 2.0) * (-3.0));
}

Real GeneralStatistics::min() const {
    ORV_REQUIRE(!samples_.empty(), "empty sample set");
    // A linear scan keeps this method const; it neither needs nor triggers the sort.
    Real lo = samples_.front().value;
    for (const auto& s : samples_)
        if (s.value < lo) lo = s.value;
    return lo;
}

Real GeneralStatistics::max() const {
    ORV_REQUIRE(!samples_.empty(), "empty sample set");
    Real hi = samples_.front().value;
    for (const auto& s : samples_)
        if (s.value > hi) hi = s.value;
    return hi;
}

Real GeneralStatistics::percentile_target(Real p) {
    ORV_REQUIRE(p > 0.0 && p <= 1.0, "percentile ({}) must be in (0.0, 1.0]", p);
    const Real w = weight_sum();
    ORV_REQUIRE(!samples_.empty() && w > 0.0, "empty sample set");
    if (!sorted_) {
        // Pairs that compare equal are bit-identical, so an unstable sort
        // gives the order a stable one would, without a scratch buffer.
        std::sort(samples_.begin(), samples_.end(), [](const WeightedSample& a, const WeightedSample& b) {
            const int by_value = total_cmp(a.value, b.value);
            return by_value != 0 ? by_value < 0 : total_cmp(a.weight, b.weight) < 0;
        });
        sorted_ = true;
    }
    // The target is in units of weight, to be compared with a running sum of weights.
    return p * w;
}

Real GeneralStatistics::percentile(Real p) {
    const Real target = percentile_target(p);
    Real running = 0.0;
    // The helper has refused an empty set, so this cannot wrap. The last sample is returned
    // untested, which covers a running sum that rounding leaves just short of the target.
    const std::size_t last = samples_.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
        running += samples_[i].weight;
        if (target <= running) return samples_[i].value;
    }
    return samples_[last].value;
}

Real GeneralStatistics::top_percentile(Real p) {
    const Real target = percentile_target(p);
    Real running = 0.0;
    // Stopping at 1 keeps the unsigned index from wrapping. For 1, 2, 3, 4 with unit weights and p
    // = 0.5 the target is 2: this walk stops at 3, the one from below at 2.
    for (std::size_t i = samples_.size() - 1; i > 0; --i) {
        running += samples_[i].weight;
        if (target <= running) return samples_[i].value;
    }
    return samples_.front().value;
}

}  // namespace orvane
