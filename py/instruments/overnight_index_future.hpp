// The Python overnight-index future (submodule `instruments`): a future over
// a fixed reference period, priced from the index's fixings and forecasts.
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/overnight_index_future.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// The only owner of its core future.
struct PyOvernightIndexFuture {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "OvernightIndexFuture";
    static PyTypeObject* create_type();

    std::shared_ptr<OvernightIndexFuture> inner;
};

}  // namespace orvane::py
