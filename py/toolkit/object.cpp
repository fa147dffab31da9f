/*
 * Turns refused borrows and wrong-thread use into Python errors; two of the functions leave their
 * exception pending, while the drop report writes its own out and leaves the error state as it
 * found it.
 */
#include "py/toolkit/object.hpp"

#include <string>

#include "py/toolkit/errors.hpp"

namespace orvane::py {

void set_borrow_error(Borrow kind) noexcept {
    PyErr_SetString(PyExc_RuntimeError,
                    kind == Borrow::Shared ? "Already mutably borrowed" : "Already borrowed");
}

void set_thread_error(const char* module, const char* name) noexcept {
    const std::string text = std::string(module) + "." + name + " is unsendable, but sent to another thread";
    set_fault(text);
}

void report_foreign_drop(const char* module, const char* name) noexcept {
    PyObject *type, *value, *traceback;
    // Set the caller's exception aside first: the fault set below would replace it, and
    // PyErr_WriteUnraisable clears what it reports.
    PyErr_Fetch(&type, &value, &traceback);
    const std::string text =
        std::string(module) + "." + name + " is unsendable, but is being dropped on another thread";
    set_fault(text);
    PyErr_WriteUnraisable(nullptr);
    PyErr_Restore(type, value, traceback);
}

}  // namespace orvane::py
