// The Python IBOR index family (submodule `indexes`): the base IborIndex and
// its subclasses Euribor, EurLibor, GbpLibor, JpyLibor, UsdLibor and
// CustomIborIndex. Every binding that takes an IBOR index takes
// `const PyIborIndex&` and hands `inner` to the core.
#pragma once

#include <Python.h>

#include <array>
#include <memory>

#include "core/indexes/ibor_index.hpp"
#include "py/time/calendar.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

class PyIborIndex {
public:
    static constexpr const char* python_module = "orvane.indexes";
    static constexpr const char* python_name = "IborIndex";
    static PyTypeObject* create_type();

    PyIborIndex(PyCalendar fixing_calendar, PyCalendar value_calendar, PyCalendar maturity_calendar,
                std::shared_ptr<IborIndex> index)
        : fixing_calendar_(std::move(fixing_calendar)),
          value_calendar_(std::move(value_calendar)),
          maturity_calendar_(std::move(maturity_calendar)),
          inner(std::move(index)) {}

    // The base state of a shared core index, its three calendars taken from
    // the core index (first year 1901, no last tabulated year): for the
    // family classes and for bindings that hand an index back to Python.
    [[nodiscard]] static PyIborIndex from_inner(std::shared_ptr<IborIndex> index);

    // Copies of the retained Python calendars (fixing, value, maturity), with
    // their year bounds: a binding that keeps an index and hands it back
    // later rebuilds the Python index from these and `inner`.
    [[nodiscard]] std::array<PyCalendar, 3> retained_calendars() const {
        return {fixing_calendar_, value_calendar_, maturity_calendar_};
    }
    [[nodiscard]] const PyCalendar& fixing_calendar() const noexcept { return fixing_calendar_; }

private:
    PyCalendar fixing_calendar_;
    PyCalendar value_calendar_;
    PyCalendar maturity_calendar_;

public:
    // The shared core index: every query and fixing goes here.
    std::shared_ptr<IborIndex> inner;
};

// The subclasses: the base state plus a second reference to the same core
// index, through which their own `fixing` reads.
struct PyIborIndexFamily : PyIborIndex {
    PyIborIndexFamily(PyIborIndex base, std::shared_ptr<IborIndex> index)
        : PyIborIndex(std::move(base)), own(std::move(index)) {}
    std::shared_ptr<IborIndex> own;
};

struct PyEuribor : PyIborIndexFamily {
    using PyIborIndexFamily::PyIborIndexFamily;
    using bound_base = PyIborIndex;
    static constexpr const char* python_name = "Euribor";
    static PyTypeObject* create_type();
};
struct PyEurLibor : PyIborIndexFamily {
    using PyIborIndexFamily::PyIborIndexFamily;
    using bound_base = PyIborIndex;
    static constexpr const char* python_name = "EurLibor";
    static PyTypeObject* create_type();
};
struct PyGbpLibor : PyIborIndexFamily {
    using PyIborIndexFamily::PyIborIndexFamily;
    using bound_base = PyIborIndex;
    static constexpr const char* python_name = "GbpLibor";
    static PyTypeObject* create_type();
};
struct PyJpyLibor : PyIborIndexFamily {
    using PyIborIndexFamily::PyIborIndexFamily;
    using bound_base = PyIborIndex;
    static constexpr const char* python_name = "JpyLibor";
    static PyTypeObject* create_type();
};
struct PyUsdLibor : PyIborIndexFamily {
    using PyIborIndexFamily::PyIborIndexFamily;
    using bound_base = PyIborIndex;
    static constexpr const char* python_name = "UsdLibor";
    static PyTypeObject* create_type();
};
struct PyCustomIborIndex : PyIborIndexFamily {
    using PyIborIndexFamily::PyIborIndexFamily;
    using bound_base = PyIborIndex;
    static constexpr const char* python_name = "CustomIborIndex";
    static PyTypeObject* create_type();
};

}  // namespace orvane::py
