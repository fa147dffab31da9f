#include "py/toolkit/class_builder.hpp"

#include <cstring>

namespace orvane::py {

PyObject* no_constructor_new(PyTypeObject* type, PyObject*, PyObject*) noexcept {
    // "module.Name": nanobind keeps only the short name in tp_name
    PyObject* module = PyDict_GetItemString(type->tp_dict, "__module__");
    const char* short_name = std::strrchr(type->tp_name, '.');
    short_name = short_name ? short_name + 1 : type->tp_name;
    if (module && PyUnicode_Check(module))
        PyErr_Format(PyExc_TypeError, "cannot create '%U.%s' instances", module, short_name);
    else
        PyErr_Format(PyExc_TypeError, "cannot create '%s' instances", type->tp_name);
    return nullptr;
}

nanobind::object naming_scope(const char* path) {
    PyObject* m = PyModule_New(path);
    if (!m) throw ErrorAlreadySet{};
    return nanobind::steal(m);
}

}  // namespace orvane::py
