#include "py/toolkit/callback_depth.hpp"

#include "py/toolkit/errors.hpp"

namespace orvane::py {

namespace callback_depth_detail {

constexpr const char* KEY = "orvane.callback_depth";

// The cell of the current thread state, with a reference to its capsule so it
// cannot be freed under the cache. A thread state replaced on the same OS
// thread is noticed by pointer and the cell looked up again.
struct Cache {
    PyThreadState* tstate = nullptr;
    PyObject* capsule = nullptr;
    std::uint32_t* cell = nullptr;
};
thread_local Cache t_cache;

std::uint32_t* lookup() {
    PyThreadState* tstate = PyThreadState_Get();
    if (t_cache.tstate == tstate && t_cache.cell) return t_cache.cell;
    Py_CLEAR(t_cache.capsule);
    t_cache = Cache{};
    PyObject* dict = PyThreadState_GetDict();
    if (!dict) {
        PyErr_SetString(PyExc_RuntimeError, "no thread state dictionary");
        throw ErrorAlreadySet{};
    }
    PyObject* capsule = PyDict_GetItemString(dict, KEY);  // borrowed
    if (!capsule) {
        auto* cell = new std::uint32_t(0);
        capsule = PyCapsule_New(cell, KEY, [](PyObject* c) { delete static_cast<std::uint32_t*>(PyCapsule_GetPointer(c, KEY)); });
        if (!capsule) {
            delete cell;
            throw ErrorAlreadySet{};
        }
        const int rc = PyDict_SetItemString(dict, KEY, capsule);
        Py_DECREF(capsule);
        if (rc < 0) throw ErrorAlreadySet{};
    }
    auto* cell = static_cast<std::uint32_t*>(PyCapsule_GetPointer(capsule, KEY));
    if (!cell) throw ErrorAlreadySet{};
    t_cache = Cache{tstate, Py_NewRef(capsule), cell};
    return cell;
}

}  // namespace callback_depth_detail

std::uint32_t callback_depth() {
    // the cell is created on first read, so later reads find the cached pointer
    return *callback_depth_detail::lookup();
}

CallbackDepthGuard::CallbackDepthGuard() : cell_(callback_depth_detail::lookup()) { ++*cell_; }

CallbackDepthGuard::~CallbackDepthGuard() { --*cell_; }

}  // namespace orvane::py
