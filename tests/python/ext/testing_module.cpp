// _orvane_testing: hooks for the Python tests, built with the tests only and
// never installed or added to the package. It converts errors through the
// package's own toolkit and shares the package's OrvaneError class.
#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include <cstdint>
#include <string>

#include "core/error.hpp"
#include "py/toolkit/errors.hpp"
#include "support/fatal.hpp"

namespace nb = nanobind;

namespace {

// Converts through the toolkit exactly as a binding method does.
template <class F>
nb::object converted(F&& f) {
    try {
        f();
    } catch (...) {
        orvane::py::set_error_from_current_exception();
        throw nb::python_error();
    }
    return nb::none();
}

}  // namespace

NB_MODULE(_orvane_testing, m) {
    nb::object package = nb::module_::import_("orvane");
    orvane::py::adopt_orvane_error_type(package.attr("OrvaneError").ptr());

    m.def("raise_core_error", [](const std::string& message, std::uint32_t line) {
        // a located error as the settings source would raise it
        return converted([&] { throw orvane::CoreError(message, "core/settings.cpp", line); });
    });
    m.def("raise_located_here", [](const std::string& message) {
        return converted([&] { ORV_FAIL("{}", message); });
    });
    m.def("raise_fatal", [](const std::string& text) {
        return converted([&] { throw orvane::FatalError(text); });
    });
    m.def("fault_type", [] { return nb::borrow(orvane::py::fault_error_type()); });
}
