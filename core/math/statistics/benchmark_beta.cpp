/*
 * Feeds the two return series as paired rows into one SequenceStatistics and divides two entries
 * of the resulting covariance matrix. All lengths are checked first, because the loop reads every
 * span with the same index.
 */
#include "core/math/statistics/benchmark_beta.hpp"

#include <array>
#include <cmath>
#include <cstddef>

#include "core/error.hpp"
#include "core/math/statistics/sequence_statistics.hpp"

namespace orvane {

namespace benchmark_beta_detail {
// Rows (asset, benchmark).
constexpr std::size_t DIMENSION = 2;
}  // namespace benchmark_beta_detail

Real benchmark_beta(std::span<const Real> asset_returns, std::span<const Real> benchmark_returns,
                    std::optional<std::span<const Real>> weights) {
    const std::size_t n = asset_returns.size();
    ORV_REQUIRE(n >= 2, "benchmark beta requires at least two observations");
    ORV_REQUIRE(benchmark_returns.size() == n, "asset and benchmark lengths differ");
    validate_sequence_shape(n, benchmark_beta_detail::DIMENSION, static_cast<std::uint8_t>(SequenceStatistic::Covariance));
    ORV_REQUIRE(!weights || weights->size() == n, "benchmark beta weight length mismatch");

    SequenceStatistics s(benchmark_beta_detail::DIMENSION);
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::array<Real, 2> row{asset_returns[i], benchmark_returns[i]};
        s.add_weighted(row, weights ? (*weights)[i] : 1.0);
    }
    const std::vector<Real> c = s.covariance();
    // The 2 x 2 matrix is flat: c[1] is the covariance of asset and benchmark, c[3] the benchmark
    // variance. Assets 2, 4 against benchmark 1, 2 give a beta of 2.
    const Real benchmark_variance = c[3];
    // A constant benchmark or a NaN variance stops here, before the division.
    ORV_REQUIRE(benchmark_variance > 0.0 && !std::signbit(benchmark_variance), "benchmark variance must be positive");
    const Real beta = c[1] / benchmark_variance;
    // A tiny positive variance can still make the quotient overflow.
    ORV_REQUIRE(std::isfinite(beta), "benchmark beta result is nonfinite");
    return beta;
}

}  // namespace orvane
