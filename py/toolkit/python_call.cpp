#include "py/toolkit/python_call.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

#include "core/interrupt.hpp"
#include "optimize/interrupt.hpp"

namespace orvane::py {

namespace python_call_detail {

constexpr std::uintptr_t MAX_MARGIN = 256 * 1024;

// The calling thread's stack as [low, low + size), with `margin` bytes kept
// free at its low end (stacks grow down). margin == 0: the stack is unknown
// and never reported as exhausted.
struct StackWindow {
    std::uintptr_t low = 0;
    std::uintptr_t margin = 0;
    bool known = false;
};
thread_local StackWindow t_stack;

// Reads the stack bounds once per thread: reading them for the main thread
// parses /proc/self/maps.
[[gnu::noinline, gnu::cold]] void locate_stack(StackWindow& w) noexcept {
    w.known = true;
    std::uintptr_t low = 0;
    std::size_t size = 0;
#if defined(__APPLE__)
    pthread_t self = pthread_self();
    size = pthread_get_stacksize_np(self);
    low = reinterpret_cast<std::uintptr_t>(pthread_get_stackaddr_np(self)) - size;  // the address is the top
#else
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* addr = nullptr;
    const int rc = pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0) return;
    low = reinterpret_cast<std::uintptr_t>(addr);
#endif
    if (low == 0 || size == 0) return;
    w.low = low;
    w.margin = std::min<std::uintptr_t>(MAX_MARGIN, size / 4);
}

}  // namespace python_call_detail

bool c_stack_exhausted() noexcept {
    python_call_detail::StackWindow& w = python_call_detail::t_stack;
    if (!w.known) [[unlikely]]
        python_call_detail::locate_stack(w);
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // unsigned: a frame below `low` (another stack) wraps to a large distance
    return here - w.low < w.margin;
}

void set_stack_exhausted_error() noexcept {
    PyErr_SetString(PyExc_RecursionError, "maximum recursion depth exceeded (the C stack is nearly exhausted)");
}

PythonCallGuard::PythonCallGuard() {
    check_c_stack();
    if (Py_EnterRecursiveCall(" while calling a Python object")) throw ErrorAlreadySet{};
}

namespace python_call_detail {
void raise_pending_signal() {
    if (!PyGILState_Check()) return;  // work running without the lock polls nothing
    if (PyErr_CheckSignals() != 0) throw ErrorAlreadySet{};
}
}  // namespace python_call_detail

void install_interrupt_hook() noexcept {
    set_interrupt_hook(&python_call_detail::raise_pending_signal);
    opt::set_interrupt_hook(&python_call_detail::raise_pending_signal);
}

PyObject* call_python(PyObject* fn, std::span<PyObject* const> args) {
    PythonCallGuard guard;
    PyObject* r = PyObject_Vectorcall(fn, args.data(), args.size(), nullptr);
    if (!r) throw ErrorAlreadySet{};
    return r;
}

}  // namespace orvane::py
