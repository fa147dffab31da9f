#include "core/math/statistics/incremental_statistics.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

void IncrementalStatistics::add_weighted(Real value, Real weight) {
    ORV_REQUIRE(!std::isnan(value), "sample value must not be NaN");
    ORV_REQUIRE(weight >= 0.0, "negative weight ({}) not allowed", weight);
    const Real v = value;
    const Real w = weight;

    if (n_ == 0) {
        min_ = v;
        max_ = v;
    } else {
        min_ = std::fmin(min_, v);
        max_ = std::fmax(max_, v);
    }
    ++n_;

    if (w > 0.0) {
        // One-pass update of weighted central moments (Pebay, SAND2008-6212,
        // the pairwise formulas with a single-observation second set). W, M2
        // and M3 are the values before this observation.
        const Real W = w_;
        const Real M2 = m2_;
        const Real M3 = m3_;
        const Real d = v - mean_;
        const Real d2 = d * d;
        const Real d3 = d * d2;
        const Real d4 = d2 * d2;
        const Real W1 = W + w;
        // The first weighted observation is the mean itself: (w d) / w need
        // not round back to d, and M2 would keep w d times that residue, an
        // error of the order of w v ulp(v), far above the spread of data
        // lying on a large offset (a negative variance).
        const Real u = W == 0.0 ? d : (w * d) / W1;
        mean_ = mean_ + u;
        m2_ = M2 + (w * d) * (d - u);
        m3_ = M3 + (((W - w) * (W * (w * d3))) / (W1 * W1) + M2 * (-3.0 * u));
        m4_ = m4_ + ((M2 * (u * (6.0 * u)) + ((w * w + (W * W - w * W)) * (W * (w * d4))) / (W1 * (W1 * W1))) +
                     M3 * (-4.0 * u));
        w_ = W1;
    }

    if (v < 0.0) {
        ++downside_n_;
        downside_w_ = downside_w_ + w;
        downside_sum_ = downside_sum_ + w * (v * v);
    }
}

Real IncrementalStatistics::mean() const {
    ORV_REQUIRE(w_ > 0.0, "sample weight is 0: insufficient");
    return mean_;
}

Real IncrementalStatistics::variance() const {
    ORV_REQUIRE(w_ > 0.0, "sample weight is 0: insufficient");
    ORV_REQUIRE(n_ > 1, "sample number <= 1: insufficient");
    const Real n = static_cast<Real>(n_);
    return n / (n - 1.0) * (m2_ / w_);
}

Real IncrementalStatistics::standard_deviation() const { return std::sqrt(variance()); }

Real IncrementalStatistics::error_estimate() const { return std::sqrt(variance() / static_cast<Real>(n_)); }

Real IncrementalStatistics::skewness() const {
    ORV_REQUIRE(n_ > 2, "sample number <= 2: insufficient");
    const Real n = static_cast<Real>(n_);
    return std::sqrt(n / (n - 2.0) * ((n - 1.0) / (n - 2.0))) * ((m3_ / w_) / std::pow(m2_ / w_, 1.5));
}

Real IncrementalStatistics::kurtosis() const {
    ORV_REQUIRE(n_ > 3, "sample number <= 3: insufficient");
    const Real n = static_cast<Real>(n_);
    const Real m2 = m2_ / w_;
    return (n - 1.0) / (n - 2.0) *
           ((n + 1.0) / (n - 3.0) * (((m4_ / w_) / (m2 * m2) - 3.0) + 3.0) + (n - 1.0) / (n - 3.0) * (-3.0));
}

Real IncrementalStatistics::min() const {
    ORV_REQUIRE(n_ > 0, "empty sample set");
    return min_;
}

Real IncrementalStatistics::max() const {
    ORV_REQUIRE(n_ > 0, "empty sample set");
    return max_;
}

Real IncrementalStatistics::downside_variance() const {
    ORV_REQUIRE(downside_w_ > 0.0, "sample weight is 0: insufficient");
    ORV_REQUIRE(downside_n_ > 1, "sample number <= 1: insufficient");
    const Real n = static_cast<Real>(downside_n_);
    return n / (n - 1.0) * downside_sum_ / downside_w_;
}

Real IncrementalStatistics::downside_deviation() const { return std::sqrt(downside_variance()); }

bool IncrementalStatistics::has_finite_state() const noexcept {
    return std::isfinite(w_) && std::isfinite(mean_) && std::isfinite(m2_) && std::isfinite(m3_) &&
           std::isfinite(m4_) && std::isfinite(min_) && std::isfinite(max_) && std::isfinite(downside_w_) &&
           std::isfinite(downside_sum_);
}

}  // namespace orvane
