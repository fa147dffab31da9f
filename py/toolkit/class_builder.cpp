#include "py/toolkit/class_builder.hpp"

#include <cstring>

#include "support/assert.hpp"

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

namespace orvane::py {

void check_base_layout(bool ok, const char* name) {
    ORV_ASSERT(ok, "bound subclass {} does not keep its base part at offset 0", name);
}

void check_gc_opt_out(bool ok, const char* name) {
    ORV_ASSERT(ok, "class {} is subclassable: it cannot opt out of garbage collection", name);
}

namespace call_detail {

bool accepts_constructed_value(PyTypeObject* type, PyTypeObject* own, const std::type_info& holder) noexcept {
    // A Python subclass of `own` shares its storage; a bound subclass has
    // storage and a constructor of its own.
    if (own && PyType_IsSubtype(type, own) &&
        nanobind::type_info(nanobind::handle(reinterpret_cast<PyObject*>(type))) == holder)
        return true;
    PyErr_Format(PyExc_TypeError, "cannot create '%s' instances with the constructor of '%s'", type->tp_name,
                 own ? own->tp_name : "?");
    return false;
}

}  // namespace call_detail

}  // namespace orvane::py
