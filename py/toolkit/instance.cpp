#include "py/toolkit/instance.hpp"

#include <cstring>
#include <string>

#include "support/format.hpp"
#include "support/assert.hpp"

namespace orvane::py {

namespace instance_detail {

void check_type_stores(PyTypeObject* type, const std::type_info& holder, const char* name) {
    ORV_ASSERT(nanobind::type_info(nanobind::handle(reinterpret_cast<PyObject*>(type))) == holder,
               "bound class {} does not declare its own create_type()", name);
}

void set_thread_error_for(PyObject* obj) noexcept {
    // "module.Name" of the object's own class (a bound subclass, or a Python
    // subclass of a bound class)
    PyTypeObject* type = Py_TYPE(obj);
    const char* short_name = std::strrchr(type->tp_name, '.');
    short_name = short_name ? short_name + 1 : type->tp_name;
    PyObject* module = PyDict_GetItemString(type->tp_dict, "__module__");
    const char* module_name = module && PyUnicode_Check(module) ? PyUnicode_AsUTF8(module) : nullptr;
    if (!module_name) {
        PyErr_Clear();
        module_name = "?";
    }
    set_thread_error(module_name, short_name);
}

}  // namespace instance_detail

}  // namespace orvane::py
