/*
 * Turns C++ failures into pending Python errors and owns the exception classes used for them. The
 * classes are made on first request and kept in globals. The setters leave an error pending; the
 * throw functions also throw ErrorAlreadySet, which tells outer layers that the Python error is
 * already in place. At the boundary, set_error_from_current_exception or the registered nanobind
 * translator maps a C++ exception type to its Python error.
 */
#include "py/toolkit/errors.hpp"

#include <nanobind/nanobind.h>

#include <new>
#include <string>
#include <typeinfo>

#include "support/fatal.hpp"

namespace nb = nanobind;

namespace orvane::py {

namespace {

constexpr const char* ORVANE_ERROR_DOC =
    "Error raised by the orvane API, carrying the located message.\n\n"
    "Every fallible core call surfaces as this exception, whose message is the\n"
    "located form \"file:line: message\".";

constexpr const char* ORVANE_MEMORY_ERROR_DOC =
    "An OrvaneError that is also a MemoryError: a size that cannot be allocated.\n\n"
    "Raised before anything is allocated or drawn; `except OrvaneError` and\n"
    "`except MemoryError` both catch it.";

// Strong references. Null means not made yet or that the last attempt failed, so the next request
// tries again.
PyObject* g_orvane_error = nullptr;
PyObject* g_fault_error = nullptr;
PyObject* g_orvane_memory_error = nullptr;

void set_error_text(PyObject* type, std::string_view text) {
    PyObject* msg = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    // The failed conversion has set its own error, which stands in place of the intended one.
    if (!msg) return;
    PyErr_SetObject(type, msg);
    Py_DECREF(msg);
}

// A refused size says what was asked for; a bare allocation failure names only
// its type, so its MemoryError says at least what happened.
void set_memory_error(const std::bad_alloc& e) noexcept {
    const char* what = e.what();
    // The dynamic type decides: a plain std::bad_alloc gives "out of memory", while a derived
    // class with a non-empty what() keeps its text.
    const bool bare = what == nullptr || *what == '\0' || typeid(e) == typeid(std::bad_alloc);
    PyErr_SetString(PyExc_MemoryError, bare ? "out of memory" : what);
}

}  // namespace

PyObject* orvane_error_type() {
    if (!g_orvane_error) {
        g_orvane_error = PyErr_NewExceptionWithDoc("orvane.OrvaneError", ORVANE_ERROR_DOC, PyExc_Exception, nullptr);
        if (!g_orvane_error && !PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "Failed to initialize new exception type.");
    }
    return g_orvane_error;
}

PyObject* fault_error_type() {
    if (!g_fault_error) {
        g_fault_error = PyErr_NewExceptionWithDoc(
            "orvane_runtime.FaultException",
            "An internal fault of orvane: a broken precondition or an object used from a thread that did not "
            "create it. It derives from BaseException so that `except Exception` does not hide it.",
            PyExc_BaseException, nullptr);
        if (!g_fault_error && !PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "Failed to initialize new exception type.");
    }
    return g_fault_error;
}

PyObject* orvane_memory_error_type() {
    if (!g_orvane_memory_error) {
        PyObject* base = orvane_error_type();
        if (!base) return nullptr;
        PyObject* bases = PyTuple_Pack(2, base, PyExc_MemoryError);
        if (!bases) return nullptr;
        g_orvane_memory_error =
            PyErr_NewExceptionWithDoc("orvane_runtime.OrvaneMemoryError", ORVANE_MEMORY_ERROR_DOC, bases, nullptr);
        Py_DECREF(bases);
        if (!g_orvane_memory_error && !PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "Failed to initialize new exception type.");
    }
    return g_orvane_memory_error;
}

void adopt_orvane_error_type(PyObject* type) {
    // Taken before the old reference is dropped, so adopting the class already in use cannot free
    // it.
    Py_XINCREF(type);
    Py_XDECREF(g_orvane_error);
    g_orvane_error = type;
    // made again over the adopted class when next needed
    Py_XDECREF(g_orvane_memory_error);
    g_orvane_memory_error = nullptr;
}

void set_core_error(const CoreError& e) {
    // A null type means its creation failed and left an error set, which then stays pending.
    if (PyObject* type = orvane_error_type()) set_error_text(type, e.what());
}

void set_plain_error(std::string_view message) {
    if (PyObject* type = orvane_error_type()) set_error_text(type, message);
}

void set_fault(std::string_view message) {
    if (PyObject* type = fault_error_type()) set_error_text(type, message);
}

void set_error(PyObject* type, std::string_view message) { set_error_text(type, message); }

void throw_error(PyObject* type, std::string_view message) {
    set_error_text(type, message);
    throw ErrorAlreadySet{};
}

void throw_plain_error(std::string_view message) {
    set_plain_error(message);
    throw ErrorAlreadySet{};
}

void throw_error_with_cause(PyObject* type, std::string_view message, PyObject* cause_type,
                            std::string_view cause) {
    if (!type) throw ErrorAlreadySet{};  // the type could not be made: its error is set
    // Calls the class to make an instance, so that a cause can be attached before the error is
    // raised. Null means a Python error is set.
    const auto make = [](PyObject* of, std::string_view text) -> PyObject* {
        PyObject* arg = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
        PyObject* made = arg ? PyObject_CallOneArg(of, arg) : nullptr;
        Py_XDECREF(arg);
        return made;
    };
    PyObject* error = make(type, message);
    // An empty cause leaves cause_type unused, so it may then be null, as sequence_draw_buffer
    // passes it.
    if (error && !cause.empty()) {
        PyObject* detail = make(cause_type, cause);
        if (detail)
            PyException_SetCause(error, detail);  // steals the reference
        else
            Py_CLEAR(error);
    }
    // With no error object, the failure that prevented it is already pending and is what the
    // caller sees.
    if (error) {
        PyErr_SetObject(type, error);
        Py_DECREF(error);
    }
    throw ErrorAlreadySet{};
}

bool pending_error_is_replaceable() noexcept {
    // Needs a pending error. A TypeError may be replaced; KeyboardInterrupt may not, being outside
    // Exception, and neither may OrvaneMemoryError, which is also a MemoryError.
    return PyErr_ExceptionMatches(PyExc_Exception) && !PyErr_ExceptionMatches(PyExc_MemoryError) &&
           !PyErr_ExceptionMatches(PyExc_RecursionError);
}

void set_error_from_current_exception() noexcept {
    try {
        // Rethrows the exception being handled, so this must be called from inside a catch block;
        // with none active the program terminates.
        throw;
    } catch (const ErrorAlreadySet&) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    } catch (nb::python_error& e) {
        e.restore();
    } catch (const CoreError& e) {
        set_core_error(e);
    } catch (const FatalError& e) {
        set_fault(e.text());
    } catch (const std::bad_alloc& e) {
        set_memory_error(e);
    } catch (const std::exception& e) {
        // Must stay below the std::bad_alloc handler, which it would otherwise shadow: running out
        // of memory would become a fault instead of a MemoryError.
        set_fault(e.what());
    } catch (...) {
        set_fault("unknown C++ exception");
    }
}

void register_exception_translators() {
    // An exception that no handler here takes leaves the lambda, and nanobind passes it to its
    // other translators. A plain std::exception is therefore not turned into a fault on this path,
    // unlike in set_error_from_current_exception.
    nb::register_exception_translator([](const std::exception_ptr& p, void*) {
        try {
            std::rethrow_exception(p);
        } catch (const ErrorAlreadySet&) {
            // the Python error is already set
        } catch (const CoreError& e) {
            set_core_error(e);
        } catch (const FatalError& e) {
            set_fault(e.text());
        } catch (const std::bad_alloc& e) {
            set_memory_error(e);
        }
    });
}

}  // namespace orvane::py
