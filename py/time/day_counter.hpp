// The Python DayCounter (submodule `time`): one core day counter, obtained
// from the four static methods of the conventions the Python layer offers.
#pragma once

#include <Python.h>

#include "core/time/day_counter.hpp"

namespace orvane::py {

struct PyDayCounter {
    static constexpr const char* python_module = "orvane.time";
    static constexpr const char* python_name = "DayCounter";
    static PyTypeObject* create_type();

    // Immutable; the constructors of curves, indexes, legs and engines take it.
    DayCounter inner;
};

}  // namespace orvane::py
