// The performance ratio functions of the submodule `statistics`.
#include <vector>

#include "core/math/statistics/performance_ratios.hpp"
#include "py/statistics/statistics_functions.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace performance_ratios_binding {

// The scale factor grows with the square root of the frequency: 12 periods a year multiply the
// per-period ratio by about 3.46.
constexpr const char* SHARPE_RATIO_DOC = R"doc(sharpe_ratio(returns, risk_free_return, *, periods_per_year)
--

Arithmetic excess mean/sample std (N-1), scaled by sqrt(periods_per_year).
The risk-free return is per period, periods_per_year is required, and zero dispersion is an error.)doc";

constexpr const char* SORTINO_RATIO_DOC = R"doc(sortino_ratio(returns, minimum_acceptable_return, *, periods_per_year)
--

Arithmetic mean minus per-period MAR/all-N downside, scaled by sqrt(periods_per_year).
periods_per_year is required, and no downside is an error, not infinity.)doc";

// Returns at or above the target add zero but still count in N: 0.03 and -0.04 against 0 give
// sqrt(0.0016 / 2), about 0.028.
constexpr const char* TARGET_DOWNSIDE_DEVIATION_DOC = R"doc(target_downside_deviation(returns, target)
--

All-observation RMS shortfall below the scalar per-period target, without annualization.)doc";

// The wrapper must not take the core function's name: the unqualified call inside would then find
// the wrapper itself and recurse.
double sharpe(std::vector<double> returns, double risk_free_return, double periods_per_year) {
    return sharpe_ratio(returns, risk_free_return, periods_per_year);
}

double sortino(std::vector<double> returns, double minimum_acceptable_return, double periods_per_year) {
    return sortino_ratio(returns, minimum_acceptable_return, periods_per_year);
}

// The shorter name keeps the core function visible to the call, as with sharpe; the Python name
// comes with the entry below.
double downside_deviation(std::vector<double> returns, double target) {
    return target_downside_deviation(returns, target);
}

}  // namespace performance_ratios_binding

// The module argument is unnamed because nothing here needs it; the signature is the one registry
// makers share.
PyObject* sharpe_ratio_entry(PyObject*) {
    namespace b = performance_ratios_binding;
    return function_entry<&b::sharpe>(b::SHARPE_RATIO_DOC, "orvane.statistics");
}

PyObject* sortino_ratio_entry(PyObject*) {
    namespace b = performance_ratios_binding;
    return function_entry<&b::sortino>(b::SORTINO_RATIO_DOC, "orvane.statistics");
}

PyObject* target_downside_deviation_entry(PyObject*) {
    namespace b = performance_ratios_binding;
    return function_entry<&b::downside_deviation>(b::TARGET_DOWNSIDE_DEVIATION_DOC, "orvane.statistics");
}

}  // namespace orvane::py
