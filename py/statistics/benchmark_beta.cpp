// The benchmark beta function of the submodule `statistics`.
#include <vector>

#include "core/math/statistics/benchmark_beta.hpp"
#include "py/statistics/statistics_functions.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace benchmark_beta_binding {

// The star in the signature makes weights keyword-only. As an example of the cancelling
// correction, asset returns 0.02 and 0.04 against 0.01 and 0.02 give covariance 0.00005 and
// variance 0.000025; both double by n/(n-1) = 2 and beta stays 2.
constexpr const char* BENCHMARK_BETA_DOC = R"doc(benchmark_beta(asset_returns, benchmark_returns, *, weights=None)
--

Weighted covariance / benchmark variance for 2-100000 aligned return pairs.

No annualisation, data feed or risk-free adjustment is applied. Weights are
optional, finite and nonnegative with a finite positive total. Both moments
apply the same observation-count correction n/(n-1), counting zero-weight
rows, so it cancels. All samples must be finite; a zero benchmark variance,
or nonfinite moments or beta, raise OrvaneError. The caller owns the date
and frequency alignment of the two series.)doc";

// The sequences arrive as vectors owned by this call, and the weights argument outlives the view
// taken of it. A wrapper named benchmark_beta would hide the core function it calls.
double beta(std::vector<double> asset_returns, std::vector<double> benchmark_returns, WeightsArg weights) {
    return benchmark_beta(asset_returns, benchmark_returns, weights_view(weights));
}

}  // namespace benchmark_beta_binding

PyObject* benchmark_beta_entry(PyObject*) {
    namespace b = benchmark_beta_binding;
    return function_entry<&b::beta>(b::BENCHMARK_BETA_DOC, "orvane.statistics");
}

}  // namespace orvane::py
