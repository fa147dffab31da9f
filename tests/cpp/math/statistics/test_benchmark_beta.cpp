/*
 * Checks benchmark beta, the covariance of asset and benchmark over the benchmark variance, on
 * hand-made series with optional weights. A small helper turns vectors into the spans the function
 * takes. Accepted inputs are compared with the definition or with an equivalent unweighted series,
 * and refused inputs are matched to their exact message.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/math/statistics/benchmark_beta.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace benchmark_beta_test {

using V = std::vector<Real>;

Real beta(const V& a, const V& b, std::optional<V> w = std::nullopt) {
    std::optional<std::span<const Real>> ws;
    // The span points into the parameter w, which outlives the call below.
    if (w) ws = std::span<const Real>(*w);
    return benchmark_beta(a, b, ws);
}

TEST(BenchmarkBeta, Values) {
    // The asset is twice the benchmark: the deviation products sum to 4 and the squared benchmark
    // deviations to 2, giving 2.
    EXPECT_EQ(beta({2, 4, 6}, {1, 2, 3}), 2.0);
    // cov(a, b) / var(b) of a = 0.5 b + noise, against the definition
    const V b = {0.01, -0.02, 0.03, 0.00, -0.01};
    const V a = {0.004, -0.012, 0.017, 0.001, -0.003};
    Real mb = 0, ma = 0;
    for (int i = 0; i < 5; ++i) {
        mb += b[i] / 5;
        ma += a[i] / 5;
    }
    Real cov = 0, var = 0;
    for (int i = 0; i < 5; ++i) {
        cov += (a[i] - ma) * (b[i] - mb);
        var += (b[i] - mb) * (b[i] - mb);
    }
    // Both sums are left undivided because a common divisor cancels in the ratio.
    EXPECT_NEAR(beta(a, b), cov / var, 1e-13);
    // weight 2 on a row is the row twice, up to the count correction, which cancels
    EXPECT_NEAR(beta({1, 2, 4}, {1, 3, 2}, V{1, 2, 1}), beta({1, 2, 2, 4}, {1, 3, 3, 2}), 1e-14);
}

TEST(BenchmarkBeta, Failures) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        V a, b;
        std::optional<V> w;
        const char* message;
    };
    // Weights {0, 0, 1} leave one effective row and so no variance. In the subnormal row the ratio
    // is about 1e150 / 1e-160 = 1e310, beyond the range of a double.
    const Case cases[] = {
        {{0.01}, {0.02}, std::nullopt, "benchmark beta requires at least two observations"},
        {{0.01, 0.02}, {0.02}, std::nullopt, "asset and benchmark lengths differ"},
        {{0.01, 0.02}, {0.02, 0.03}, V{1}, "benchmark beta weight length mismatch"},
        {{0.01, nan}, {0.02, 0.03}, std::nullopt, "nonfinite sequence sample"},
        {{0.01, 0.02}, {0.02, 0.03}, V{1, -1}, "invalid sequence weight"},
        {{0.01, 0.02}, {0.02, 0.03}, V{1e308, 1e308}, "sequence weight sum overflow"},
        {{2, 4, 6}, {1, 1, 1}, std::nullopt, "benchmark variance must be positive"},
        {{2, 4, 6}, {1, 2, 3}, V{0, 0, 1}, "benchmark variance must be positive"},
        {{2, 4, 6}, {1, 2, 3}, V{0, 0, 0}, "sequence total weight must be positive"},
        {{-1e308, 1e308}, {1, 2}, std::nullopt, "sequence statistic result is nonfinite"},
        // a subnormal benchmark variance
        {{1e150, -1e150}, {1e-160, -1e-160}, std::nullopt, "benchmark beta result is nonfinite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_CORE_ERROR((void)beta(c.a, c.b, c.w), c.message);
    }
    const V many(100001, 0.5);
    // The single weight is also a length mismatch, so this message shows that the row limit is
    // checked first.
    EXPECT_CORE_ERROR((void)beta(many, many, V{1}), "sequence rows must be in 1..=100000");
}

}  // namespace benchmark_beta_test
}  // namespace orvane
