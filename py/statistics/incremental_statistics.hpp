// The Python IncrementalStatistics (submodule `statistics`).
#pragma once

#include <Python.h>

#include "core/math/statistics/incremental_statistics.hpp"

namespace orvane::py {

struct PyIncrementalStatistics {
    static constexpr const char* python_module = "orvane.statistics";
    static constexpr const char* python_name = "IncrementalStatistics";
    static PyTypeObject* create_type();

    // Every running value finite, always: additions run on a copy first.
    IncrementalStatistics inner;
};

}  // namespace orvane::py
