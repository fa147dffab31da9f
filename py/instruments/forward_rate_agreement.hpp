// The Python forward-rate agreement (submodule `instruments`): the Position
// enumeration and ForwardRateAgreement, which values itself without an
// engine and expires on its value date.
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>

#include "core/instruments/forward_rate_agreement.hpp"
#include "core/instruments/position.hpp"
#include "core/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Long = 0, Short = 1, the core's values.
enum class PyPosition : std::uint8_t { Long = 0, Short = 1 };

template <>
struct EnumTraits<PyPosition> {
    static const EnumDef def;
};

Position position_to_inner(PyPosition p);

// Owns its core FRA; the dates are kept as the object reports them.
struct PyForwardRateAgreement {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "ForwardRateAgreement";
    static PyTypeObject* create_type();

    std::shared_ptr<ForwardRateAgreement> fra;
    Date value_date;
    Date maturity_date;
};

}  // namespace orvane::py
