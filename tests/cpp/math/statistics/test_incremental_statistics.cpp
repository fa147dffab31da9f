#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/math/statistics/general_statistics.hpp"
#include "core/math/statistics/incremental_statistics.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace incremental_statistics_test {

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

IncrementalStatistics filled(const std::vector<Real>& values, const std::vector<Real>& weights = {}) {
    IncrementalStatistics s;
    for (std::size_t i = 0; i < values.size(); ++i) s.add_weighted(values[i], weights.empty() ? 1.0 : weights[i]);
    return s;
}

// Distance in units in the last place between two finite doubles of one sign.
std::int64_t ulps(Real a, Real b) {
    std::int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return ia > ib ? ia - ib : ib - ia;
}

TEST(IncrementalStatistics, MomentsOfOneToFour) {
    const IncrementalStatistics s = filled({1, 2, 3, 4});
    EXPECT_EQ(s.samples(), 4u);
    EXPECT_EQ(s.weight_sum(), 4.0);
    EXPECT_EQ(s.mean(), 2.5);
    // n / (n - 1) x (M2 / W) rounds to 1.6666666666666665, 5/3 is ...67
    EXPECT_LE(ulps(s.variance(), 5.0 / 3.0), 2);
    EXPECT_LE(ulps(s.error_estimate(), std::sqrt(5.0 / 12.0)), 2);
    EXPECT_EQ(s.skewness(), 0.0);
    EXPECT_EQ(s.min(), 1.0);
    EXPECT_EQ(s.max(), 4.0);
}

// The running moments agree with the sample-storing accumulator up to rounding.
TEST(IncrementalStatistics, AgreesWithGeneralStatistics) {
    const std::vector<Real> x = {0.5, 1.0, 1.5, 4.0, 9.0, -2.0, 3.25, -0.75, 12.0};
    const std::vector<Real> w = {1.0, 0.5, 2.0, 0.0, 1.5, 3.0, 0.25, 1.0, 0.75};
    const IncrementalStatistics inc = filled(x, w);
    GeneralStatistics gen;
    for (std::size_t i = 0; i < x.size(); ++i) gen.add_weighted(x[i], w[i]);

    auto near = [](Real a, Real b) { return std::abs(a - b) <= 1e-12 * std::abs(b); };
    EXPECT_TRUE(near(inc.mean(), gen.mean())) << inc.mean() << " " << gen.mean();
    EXPECT_TRUE(near(inc.variance(), gen.variance())) << inc.variance() << " " << gen.variance();
    EXPECT_TRUE(near(inc.error_estimate(), gen.error_estimate()));
    EXPECT_TRUE(near(inc.skewness(), gen.skewness())) << inc.skewness() << " " << gen.skewness();
    EXPECT_TRUE(near(inc.kurtosis(), gen.kurtosis())) << inc.kurtosis() << " " << gen.kurtosis();
    EXPECT_EQ(inc.min(), -2.0);
    EXPECT_EQ(inc.max(), 12.0);
    EXPECT_EQ(inc.samples(), 9u);
}

// Data a few tenths apart on a large offset: each running update loses about
// one ulp of the offset, so the moments carry a relative error of the order
// of offset x eps over the spread. The first weighted observation must add
// nothing to that: (w d) / w rounded away from d left M2 an error of the
// order of w v ulp(v): a variance of -4e7 for the first weights at 1e12.
TEST(IncrementalStatistics, WeightedDataOnALargeOffset) {
    const std::vector<Real> spread = {0.1, -0.1, 0.6, 0.1, -0.35, 0.45};
    const std::vector<std::vector<Real>> weight_sets = {
        {1.6, 1.8, 1.3, 1.5, 0.7, 2.2}, {0.3, 1.0, 2.7, 0.9, 1.1, 0.45}, {1e-3, 5.0, 0.2, 3.3, 1.7, 0.6}};
    for (const Real offset : {1e9, 1e10, 1e11, 1e12}) {
        std::vector<Real> x;
        for (const Real s : spread) x.push_back(offset + s);
        for (const auto& w : weight_sets) {
            for (const std::size_t n : {std::size_t{4}, spread.size()}) {
                SCOPED_TRACE(::testing::Message() << "offset " << offset << ", first weight " << w[0] << ", n " << n);
                const std::vector<Real> xs(x.begin(), x.begin() + n), ws(w.begin(), w.begin() + n);
                const IncrementalStatistics inc = filled(xs, ws);
                GeneralStatistics gen;
                for (std::size_t i = 0; i < n; ++i) gen.add_weighted(xs[i], ws[i]);
                EXPECT_GT(inc.variance(), 0.0);
                EXPECT_NEAR(inc.variance(), gen.variance(), 4e-15 * offset * gen.variance());
                // Both accumulators lose some 1e-15 x offset on the skewness and
                // ten times that on the kurtosis (its n = 4 correction is large).
                EXPECT_NEAR(inc.skewness(), gen.skewness(), 3e-14 * offset);
                EXPECT_NEAR(inc.kurtosis(), gen.kurtosis(), 3e-13 * offset);
            }
        }
    }
}

TEST(IncrementalStatistics, FirstWeightedObservationIsTheMean) {
    for (const Real w : {1.6, 1.8, 0.3, 2.7, 1e-3, 7.0}) {
        IncrementalStatistics s;
        s.add_weighted(1e12 + 0.1, w);
        EXPECT_EQ(s.mean(), 1e12 + 0.1) << w;
        // Zero-weight observations before it count, and nothing else.
        IncrementalStatistics late = filled({5.0, -3.0}, {0.0, 0.0});
        late.add_weighted(1e12 + 0.1, w);
        late.add_weighted(1e12 - 0.1, w);
        EXPECT_EQ(late.samples(), 4u);
        EXPECT_EQ(late.mean(), 1e12) << w;
        EXPECT_EQ(late.min(), -3.0);
        // Two points 2h apart, weighted alike: M2 / W = h^2, count-corrected by 4 / 3.
        const Real h = (1e12 + 0.1) - 1e12;
        EXPECT_NEAR(late.variance(), 4.0 / 3.0 * (h * h), 1e-14 * (h * h)) << w;
    }
}

// Unit weights divide exactly, so the first observation's shortcut must not
// move their results by a single bit.
TEST(IncrementalStatistics, UnitWeightsOnALargeOffsetArePinned) {
    const IncrementalStatistics s = filled({1e12 + 0.1, 1e12 - 0.1, 1e12 + 0.6, 1e12 + 0.1, 1e12 - 0.35});
    EXPECT_EQ(s.mean(), 1000000000000.07);
    EXPECT_EQ(s.variance(), 0.1219712548578779);
    EXPECT_EQ(s.skewness(), 0.6840792849612746);
    EXPECT_EQ(s.kurtosis(), 1.3105510907900246);
}

TEST(IncrementalStatistics, ZeroWeightObservationsCountOnly) {
    IncrementalStatistics s = filled({1, 2, 3, 4});
    s.add_weighted(-10.0, 0.0);
    EXPECT_EQ(s.samples(), 5u);
    EXPECT_EQ(s.weight_sum(), 4.0);
    EXPECT_EQ(s.mean(), 2.5);
    EXPECT_EQ(s.min(), -10.0);
    EXPECT_EQ(s.downside_samples(), 1u);
    EXPECT_EQ(s.downside_weight_sum(), 0.0);
    EXPECT_DOUBLE_EQ(s.variance(), 5.0 / 4.0 * 1.25);  // the count correction uses n = 5

    const IncrementalStatistics weightless = filled({2.0, 7.0}, {0.0, 0.0});
    EXPECT_CORE_ERROR((void)weightless.mean(), "sample weight is 0: insufficient");
    EXPECT_CORE_ERROR((void)weightless.variance(), "sample weight is 0: insufficient");
    EXPECT_CORE_ERROR((void)weightless.error_estimate(), "sample weight is 0: insufficient");
    EXPECT_EQ(weightless.min(), 2.0);
    EXPECT_EQ(weightless.max(), 7.0);
}

TEST(IncrementalStatistics, DownsideVarianceIsTheUncentredMomentOfTheLosses) {
    // 2 / 1 x (1 + 4) / 2
    const IncrementalStatistics s = filled({-1, -2, 3});
    EXPECT_EQ(s.downside_variance(), 5.0);
    EXPECT_EQ(s.downside_deviation(), std::sqrt(5.0));
    EXPECT_EQ(s.downside_samples(), 2u);
    EXPECT_EQ(s.downside_weight_sum(), 2.0);

    const IncrementalStatistics zero = filled({0.0, -0.0, -1.0});  // 0 is not a loss
    EXPECT_EQ(zero.downside_samples(), 1u);
    EXPECT_CORE_ERROR((void)zero.downside_variance(), "sample number <= 1: insufficient");
    EXPECT_CORE_ERROR((void)filled({1.0}).downside_variance(), "sample weight is 0: insufficient");
    EXPECT_CORE_ERROR((void)filled({-1.0, -2.0}, {0, 0}).downside_deviation(), "sample weight is 0: insufficient");
}

TEST(IncrementalStatistics, TooFewObservations) {
    const IncrementalStatistics empty;
    EXPECT_CORE_ERROR((void)empty.min(), "empty sample set");
    EXPECT_CORE_ERROR((void)empty.max(), "empty sample set");
    EXPECT_CORE_ERROR((void)empty.mean(), "sample weight is 0: insufficient");
    EXPECT_CORE_ERROR((void)filled({1}).variance(), "sample number <= 1: insufficient");
    EXPECT_CORE_ERROR((void)filled({1}).standard_deviation(), "sample number <= 1: insufficient");
    EXPECT_CORE_ERROR((void)filled({1, 2}).skewness(), "sample number <= 2: insufficient");
    EXPECT_CORE_ERROR((void)filled({1, 2, 3}).kurtosis(), "sample number <= 3: insufficient");
    EXPECT_NO_THROW((void)filled({1, 2, 3}, {1, 1, 0}).skewness());  // zero-weight ones count
    EXPECT_NO_THROW((void)filled({1, 2, 3, 4}, {1, 1, 1, 0}).kurtosis());
}

TEST(IncrementalStatistics, RefusedAddChangesNothing) {
    IncrementalStatistics s = filled({1, -2});
    EXPECT_CORE_ERROR(s.add_weighted(kNaN, 1.0), "sample value must not be NaN");
    EXPECT_CORE_ERROR(s.add_weighted(-5.0, -1.0), "negative weight (-1) not allowed");
    EXPECT_CORE_ERROR(s.add_weighted(-5.0, kNaN), "negative weight (NaN) not allowed");
    EXPECT_EQ(s.samples(), 2u);
    EXPECT_EQ(s.downside_samples(), 1u);
    EXPECT_EQ(s.min(), -2.0);
    EXPECT_EQ(s.mean(), -0.5);
}

TEST(IncrementalStatistics, OverflowOfTheHigherMomentsOnAFirstObservation) {
    // the first update multiplies W = 0 by d^3 and d^4
    const IncrementalStatistics fine = filled({1e76});
    EXPECT_TRUE(fine.has_finite_state());
    EXPECT_EQ(fine.mean(), 1e76);

    for (Real v : {2e77, 1e103, -1e200}) {
        const IncrementalStatistics s = filled({v});
        EXPECT_FALSE(s.has_finite_state()) << v;
        EXPECT_EQ(s.samples(), 1u);
    }
}

TEST(IncrementalStatistics, ResetGivesANewAccumulator) {
    IncrementalStatistics s = filled({-1, -2, 3});
    s.reset();
    EXPECT_EQ(s.samples(), 0u);
    EXPECT_EQ(s.downside_samples(), 0u);
    EXPECT_EQ(s.weight_sum(), 0.0);
    EXPECT_EQ(s.downside_weight_sum(), 0.0);
    EXPECT_TRUE(s.has_finite_state());
    s.add_weighted(4.0, 1.0);
    EXPECT_EQ(s.min(), 4.0);
    EXPECT_EQ(s.mean(), 4.0);
}

}  // namespace incremental_statistics_test
}  // namespace orvane
