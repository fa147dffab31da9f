// The stateless functions of the submodule `statistics` and the helpers
// their bindings share. Each *_entry is a registry maker: a new function
// object, or null with a Python error set.
#pragma once

#include <Python.h>

#include <optional>
#include <span>
#include <vector>

#include "py/toolkit/convert.hpp"

namespace orvane::py {

// The optional keyword argument `weights=None`, as the core takes it.
using WeightsArg = Opt<std::optional<std::vector<double>>>;
inline std::optional<std::span<const double>> weights_view(const WeightsArg& weights) {
    if (weights && *weights) return std::span<const double>(**weights);
    return std::nullopt;
}

PyObject* benchmark_beta_entry(PyObject* module);
PyObject* discrepancy_entry(PyObject* module);

PyObject* target_downside_deviation_entry(PyObject* module);
PyObject* sharpe_ratio_entry(PyObject* module);
PyObject* sortino_ratio_entry(PyObject* module);

// The fifteen one-sample functions.
PyObject* mean_entry(PyObject* module);
PyObject* variance_entry(PyObject* module);
PyObject* standard_deviation_entry(PyObject* module);
PyObject* percentile_entry(PyObject* module);
PyObject* value_at_risk_entry(PyObject* module);
PyObject* expected_shortfall_entry(PyObject* module);
PyObject* semi_variance_entry(PyObject* module);
PyObject* semi_deviation_entry(PyObject* module);
PyObject* downside_variance_entry(PyObject* module);
PyObject* downside_deviation_entry(PyObject* module);
PyObject* regret_entry(PyObject* module);
PyObject* potential_upside_entry(PyObject* module);
PyObject* shortfall_entry(PyObject* module);
PyObject* average_shortfall_entry(PyObject* module);
PyObject* top_percentile_entry(PyObject* module);

// The eight sequence statistics.
PyObject* sequence_mean_entry(PyObject* module);
PyObject* sequence_variance_entry(PyObject* module);
PyObject* sequence_standard_deviation_entry(PyObject* module);
PyObject* sequence_error_estimate_entry(PyObject* module);
PyObject* sequence_minimum_entry(PyObject* module);
PyObject* sequence_maximum_entry(PyObject* module);
PyObject* covariance_matrix_entry(PyObject* module);
PyObject* correlation_matrix_entry(PyObject* module);

}  // namespace orvane::py
