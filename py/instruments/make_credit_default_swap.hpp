// The Python MakeCreditDefaultSwap (submodule `instruments`): the keyword
// configuration of the market-convention CDS builder, run afresh on every
// build().
#pragma once

#include <Python.h>

#include <memory>
#include <optional>

#include "core/settings.hpp"
#include "core/time/date.hpp"
#include "py/instruments/credit_default_swap.hpp"

namespace orvane::py {

// The constructor's arguments, stored once and never changed; an unset
// option keeps the core builder's default.
struct PyMakeCreditDefaultSwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "MakeCreditDefaultSwap";
    static PyTypeObject* create_type();

    Date term_date;
    double running_spread = 0.0;
    std::shared_ptr<Settings> settings;
    std::optional<double> nominal;
    std::optional<double> upfront_rate;
    std::optional<PyProtectionSide> side;
    std::optional<Date> trade_date;
};

}  // namespace orvane::py
