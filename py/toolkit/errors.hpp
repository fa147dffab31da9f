// Error conversion at the Python boundary.
//
//   CoreError            -> OrvaneError("file:line: message")
//   FatalError           -> the fault exception (a BaseException subclass)
//   plain binding errors -> OrvaneError(message)
//   std::bad_alloc       -> MemoryError(what was refused, or "out of memory")
//   a batch draw's buffer refused -> OrvaneMemoryError, an OrvaneError and a
//                           MemoryError at once
//   nanobind python_error passes through unchanged.
#pragma once

#include <Python.h>

#include <string_view>

#include "core/error.hpp"

namespace orvane::py {

// The package exception class, created once per process on first need.
// Returns a borrowed reference, or nullptr with a Python error set.
PyObject* orvane_error_type();
// The fault exception class for internal faults and thread-affinity faults.
PyObject* fault_error_type();
// An OrvaneError that is also a MemoryError, for a size that cannot be
// allocated where the library promises OrvaneError: `except OrvaneError` and
// `except MemoryError` both catch it. Created with the package class it
// derives from; a borrowed reference, or nullptr with a Python error set.
PyObject* orvane_memory_error_type();
// A test-only module shares the package's class instead of creating its own.
void adopt_orvane_error_type(PyObject* type);

// Thrown by toolkit code after it has set the Python error indicator itself;
// the trampolines turn it back into their error return value.
struct ErrorAlreadySet {};

// Each sets the Python error indicator; the caller returns its error value.
void set_core_error(const CoreError& e);
void set_plain_error(std::string_view message);
void set_fault(std::string_view message);
// Sets an exception of the given built-in type (TypeError, OverflowError, ...).
void set_error(PyObject* type, std::string_view message);
// set_error(...) and throw ErrorAlreadySet, for code deep inside a conversion.
[[noreturn]] void throw_error(PyObject* type, std::string_view message);
[[noreturn]] void throw_plain_error(std::string_view message);
// An exception of `type` whose message is `message`, raised from an
// exception of `cause_type` saying `cause` (its __cause__, shown above it in
// a traceback), which gives the detail while str() stays the stated message.
// An empty `cause` gives no cause.
[[noreturn]] void throw_error_with_cause(PyObject* type, std::string_view message, PyObject* cause_type,
                                         std::string_view cause);

// True when a Python error is pending that a converter may replace by its own
// report (or clear to try another reading): an Exception other than
// MemoryError and RecursionError. Interrupts, exits and the other
// BaseExceptions, and running out of memory or stack, always reach the caller
// unchanged.
[[nodiscard]] bool pending_error_is_replaceable() noexcept;

// Call inside a catch (...) block: converts the exception in flight into the
// matching Python error (see the table above).
void set_error_from_current_exception() noexcept;

// Installs a nanobind exception translator so nanobind-bound functions
// convert core errors the same way.
void register_exception_translators();

}  // namespace orvane::py
