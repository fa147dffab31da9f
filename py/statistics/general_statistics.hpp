// The Python GeneralStatistics (submodule `statistics`).
#pragma once

#include <Python.h>

#include <optional>

#include "core/math/statistics/risk_statistics.hpp"

namespace orvane::py {

struct PyGeneralStatistics {
    static constexpr const char* python_module = "orvane.statistics";
    static constexpr const char* python_name = "GeneralStatistics";
    static PyTypeObject* create_type();

    RiskStatistics inner;
    // inner.weight_sum(), bit for bit, kept up to date by appends so that an
    // add does not sum every stored weight again; cleared when a percentile
    // query reorders the samples (the sum then runs in another order).
    std::optional<double> total = -0.0;
};

}  // namespace orvane::py
