// Calls from the bindings back into Python (objectives, gradients,
// constraints, callbacks, user payoffs, bootstrap callbacks): every one goes
// through call_python or holds a PythonCallGuard for the call.
//
// A binding that calls back into Python can be re-entered from that call, and
// each level of such nesting costs C stack that the interpreter's recursion
// counter does not see (the binding's own frames, the optimizer's, the
// interpreter's eval loop for the callee). Deep enough, that overflows the
// stack of a thread long before the recursion limit is reached. The guard
// therefore does two things around the call:
//   - enters the interpreter's recursion guard (Py_EnterRecursiveCall), so
//     each level counts against sys.getrecursionlimit();
//   - refuses with RecursionError when the C stack left on the current thread
//     is below a safe margin (a quarter of the thread's stack, at most
//     256 KiB), so a thread with a small stack ends in an exception too.
// Both refusals raise RecursionError and throw ErrorAlreadySet; the guard
// restores the recursion count on every exit.
//
// The converters (convert.hpp) make the same stack check before they run a
// user's own __float__, __index__ or sequence methods, so re-entry through a
// conversion ends the same way. The check costs one thread-local read; the
// trampolines do not make it, which keeps plain calls at full speed.
#pragma once

#include <Python.h>

#include <concepts>
#include <span>

#include "py/toolkit/errors.hpp"

namespace orvane::py {

// True when the C stack left on the calling thread is below the safe margin.
// The thread's stack bounds are read once per thread; a stack the toolkit
// cannot locate (or a frame outside it, as on a fiber's own stack) is never
// reported as exhausted. Cheap: one thread-local read and a comparison.
[[nodiscard]] bool c_stack_exhausted() noexcept;

// Sets RecursionError when the C stack is nearly exhausted.
void set_stack_exhausted_error() noexcept;

// Sets RecursionError and throws ErrorAlreadySet when c_stack_exhausted().
inline void check_c_stack() {
    if (c_stack_exhausted()) [[unlikely]] {
        set_stack_exhausted_error();
        throw ErrorAlreadySet{};
    }
}

// RAII: the stack check and the interpreter's recursion guard for one call
// into Python. Throws ErrorAlreadySet (RecursionError set) when refused.
class PythonCallGuard {
public:
    PythonCallGuard();
    ~PythonCallGuard() { Py_LeaveRecursiveCall(); }
    PythonCallGuard(const PythonCallGuard&) = delete;
    PythonCallGuard& operator=(const PythonCallGuard&) = delete;
};

// Lets long core loops (core/interrupt.hpp) and the optimizer library's own
// loops (optimize/interrupt.hpp) end with the pending signal's
// exception (KeyboardInterrupt for Ctrl-C): the hook runs the signal handlers
// when called with the interpreter lock on the main thread, and throws
// ErrorAlreadySet when one raises.
void install_interrupt_hook() noexcept;

// fn(*args) under a PythonCallGuard: a new reference, or throws
// ErrorAlreadySet with the callee's exception (or the guard's RecursionError)
// set, unchanged.
PyObject* call_python(PyObject* fn, std::span<PyObject* const> args);

// call_python(fn, a, b, ...) with borrowed PyObject* arguments (none for a
// call without arguments).
template <class... A>
    requires(std::same_as<A, PyObject*> && ...)
PyObject* call_python(PyObject* fn, A... args) {
    PythonCallGuard guard;
    // a free slot before the arguments, as PY_VECTORCALL_ARGUMENTS_OFFSET allows
    PyObject* argv[sizeof...(A) + 1] = {nullptr, args...};
    PyObject* r = PyObject_Vectorcall(fn, argv + 1, sizeof...(A) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
    if (!r) throw ErrorAlreadySet{};
    return r;
}

}  // namespace orvane::py
