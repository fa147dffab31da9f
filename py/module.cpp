// The extension's entry point: multi-phase initialisation with one exec slot.
#include <Python.h>

#include <nanobind/nanobind.h>

#include <vector>

#include "py/registry.hpp"
#include "py/simulation/output_budget.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/module_util.hpp"
#include "py/toolkit/python_call.hpp"

namespace nb = nanobind;

namespace orvane::py {
namespace {

constexpr const char* VERSION = "0.43.0";

constexpr const char* MODULE_DOC =
    "orvane: quantitative finance with a C++ core.\n\n"
    "The submodules (time, quotes, termstructures, ...) are registered both as\n"
    "attributes of the package and in sys.modules under their dotted names, so\n"
    "that `import orvane.time` and `from orvane.time import Date` work.";

// Consumes the reference held in value, whether add_public succeeds or fails, so a call that
// creates an object can be passed in directly. A null value means that creation failed, and -1
// carries its pending Python error upwards.
int add_new_ref(PyObject* module, const char* name, PyObject* value) {
    if (!value) return -1;
    const int rc = add_public(module, name, value);
    Py_DECREF(value);
    return rc;
}

int add_entries(PyObject* module, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        // Entries are made and added in list order, and the first failure ends the loop; entries
        // added before it stay on the module.
        if (add_new_ref(module, e.name, e.make(module)) < 0) return -1;
    }
    return 0;
}

int module_body(PyObject* package) {
    if (add_new_ref(package, "__version__", PyUnicode_FromString(VERSION)) < 0) return -1;
    if (add_new_ref(package, "DEFAULT_MAX_OUTPUT_VALUES", PyLong_FromLongLong(DEFAULT_MAX_OUTPUT_VALUES)) < 0)
        return -1;
    PyObject* error_type = orvane_error_type();
    // The exception type goes to add_public directly, not through add_new_ref, because this
    // function does not own the reference and must not release it.
    if (!error_type || add_public(package, "OrvaneError", error_type) < 0) return -1;
    if (add_entries(package, root_entries()) < 0) return -1;

    // Filled submodules wait here until the last one is built, so a failure while building leaves
    // sys.modules without any of these names. The vector also keeps them alive until the package
    // and sys.modules are given them.
    std::vector<nb::object> created;
    for (const Submodule& sub : submodules()) {
        nb::object m = nb::steal(PyModule_New(sub.name));
        if (!m.is_valid()) return -1;
        if (add_entries(m.ptr(), sub.entries) < 0) return -1;
        if (sub.doc) {
            nb::object doc = nb::steal(PyUnicode_FromString(sub.doc));
            if (!doc.is_valid() || PyObject_SetAttrString(m.ptr(), "__doc__", doc.ptr()) < 0) return -1;
        }
        created.push_back(std::move(m));
    }

    nb::object sys = nb::steal(PyImport_ImportModule("sys"));
    if (!sys.is_valid()) return -1;
    nb::object modules = nb::steal(PyObject_GetAttrString(sys.ptr(), "modules"));
    if (!modules.is_valid()) return -1;
    // Python code can rebind sys.modules, and PyDict_SetItemString below needs a real dict.
    if (!PyDict_Check(modules.ptr())) {
        PyErr_Format(PyExc_TypeError, "'%s' object is not an instance of 'dict'", Py_TYPE(modules.ptr())->tp_name);
        return -1;
    }
    for (const nb::object& m : created) {
        const char* full = PyModule_GetName(m.ptr());
        if (!full) return -1;
        std::string_view name(full);
        // Keeps only the part after the last dot: for "orvane.time" the dot is at 6, seven
        // characters are dropped and "time" remains. A name without a dot is used whole. The
        // dotted key is then rebuilt as "orvane.time".
        if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
        const std::string attr(name);
        if (add_public(package, attr.c_str(), m.ptr()) < 0) return -1;
        const std::string dotted = "orvane." + attr;
        // The dict takes its own reference, so the one in created can be dropped on return.
        if (PyDict_SetItemString(modules.ptr(), dotted.c_str(), m.ptr()) < 0) return -1;
    }
    return 0;
}

int exec_module(PyObject* module) {
    if (!module) {
        // An error that is already pending is kept; SystemError is set only when there is none.
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        return -1;
    }
    if (!PyModule_Check(module)) {
        PyErr_Format(PyExc_TypeError, "'%s' object is not an instance of 'module'", Py_TYPE(module)->tp_name);
        return -1;
    }
    if (!nb::register_module(nb::handle(module))) return -1;
    // A C++ exception must not unwind into the interpreter's C code, so whatever is thrown here
    // becomes a Python error and a -1 result.
    try {
        register_exception_translators();
        install_interrupt_hook();
        return module_body(module);
    } catch (...) {
        set_error_from_current_exception();
        return -1;
    }
}

// The slot value is a void pointer, hence the cast; the zero entry ends the table.
PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "orvane",      // m_name
    MODULE_DOC,    // m_doc
    0,             // m_size: the module keeps no state of its own
    nullptr,       // m_methods
    module_slots,  // m_slots
    nullptr,       // m_traverse
    nullptr,       // m_clear
    nullptr,       // m_free
};

}  // namespace
}  // namespace orvane::py

// Returns the definition, not a finished module: the interpreter creates the module from it and
// then runs exec_module through the slot.
extern "C" NB_EXPORT PyObject* PyInit_orvane(void) { return PyModuleDef_Init(&orvane::py::module_def); }
