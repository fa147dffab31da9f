// The Python overnight-indexed swap (submodule `instruments`):
// OvernightIndexedSwap (a fixed leg against a compounded or averaged
// overnight leg, built only by MakeOis and so always carrying its engine)
// and MakeOis (market conventions; each build() returns a new swap).
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/cashflows/rate_averaging.hpp"
#include "core/indexes/overnight_index.hpp"
#include "core/instruments/fixed_vs_floating_swap.hpp"
#include "core/instruments/make_ois.hpp"
#include "core/patterns/handle.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// The same shared core swap type as VanillaSwap; swaption bindings take it.
struct PyOvernightIndexedSwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "OvernightIndexedSwap";
    static PyTypeObject* create_type();

    std::shared_ptr<FixedVsFloatingSwap> inner;
};

// The core builder, configured at construction and never changed after;
// each build() builds from a copy.
struct PyMakeOis {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "MakeOis";
    static PyTypeObject* create_type();

    MakeOis builder;
};

}  // namespace orvane::py
