/*
 * Publishes an object in a module and lists its name in __all__, creating that list when the
 * module has none.
 */
#include "py/toolkit/module_util.hpp"

namespace orvane::py {

int add_public(PyObject* module, const char* name, PyObject* value) {
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (!all) {
        // Only a missing attribute leads to a new list; other errors are returned as -1.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        all = PyList_New(0);
        if (!all) return -1;
        if (PyObject_SetAttrString(module, "__all__", all) < 0) {
            Py_DECREF(all);
            return -1;
        }
    }
    int rc = -1;
    if (!PyList_Check(all)) {
        PyErr_SetString(PyExc_TypeError, "__all__ must be a list");
    } else if (PyObject* key = PyUnicode_FromString(name)) {
        rc = PyList_Append(all, key);
        Py_DECREF(key);
    }
    Py_DECREF(all);
    if (rc < 0) return -1;
    // The caller keeps its own reference to value.
    return PyObject_SetAttrString(module, name, value);
}

}  // namespace orvane::py
