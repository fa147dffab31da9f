// The binding toolkit: every Python class and function of the package is
// declared through it; no binding hand-rolls argument parsing, thread checks,
// borrows or error conversion.
//
// Pieces (one header each):
//   errors.hpp        CoreError -> OrvaneError("file:line: message"); FatalError
//                     and thread faults -> the fault exception (a BaseException);
//                     plain binding errors -> OrvaneError(message).
//   object.hpp        Holder<T>: per-object thread affinity ("... is unsendable,
//                     but sent to another thread"; a release on a foreign thread
//                     is reported as unraisable and leaks the value) and the
//                     borrow flag ("Already mutably borrowed"/"Already borrowed").
//   signature.hpp     text signatures "name($self, a, b=None)\n--\n\n" read from
//                     the docstring; fastcall parsing with CPython's TypeErrors.
//   convert.hpp       Arg<P> converters (TypeError naming the argument,
//                     OverflowError for out-of-width ints, str never a sequence,
//                     bool-only bools, reals from any number) and to_python.
//   instance.hpp      bound classes: type_object<T>(), make_instance<T>(...),
//                     Ref<T, Borrow> (thread-checked borrowed access).
//   call.hpp          the trampolines: parse, thread check, borrow, extract in
//                     signature order, call, convert; make_function for module
//                     functions; slot helpers (repr, hash, ==/!=, binary ops).
//   class_builder.hpp ClassBuilder<T>: PyMethodDef/PyGetSetDef tables and type
//                     slots on a nanobind type (instance storage, lifetime).
//   enums.hpp         enumeration classes with singleton members.
//   arrays.hpp        fresh NumPy result arrays (fresh_array, fresh_array_copy).
//   draw_buffer.hpp   batch draws of the random-number classes: the size
//                     checked against memory (OrvaneMemoryError, an
//                     OrvaneError and a MemoryError), one buffer reserved
//                     before any draw, rows written straight into NumPy, the
//                     interrupt hook polled, the generator put back when the
//                     batch ends early.
//   staged_array.hpp  StagedArray: fresh float64 arrays of one length, made
//                     repeatedly at one NumPy allocation each (callback points).
//   python_call.hpp   call_python / PythonCallGuard: every call back into
//                     Python, under the recursion and C-stack guard.
//   module_util.hpp   add_public: module attribute plus __all__ entry.
//   callback_depth.hpp CALLBACK_DEPTH, the per-thread count of bootstrap
//                     callbacks, and its RAII guard.
//   siphash.hpp       SipHash-1-3 with a zero key, for value-class hashes.
//
// Rules every binding keeps (the toolkit does the work once):
//   - Calls back into Python (objectives, gradients, constraints, callbacks,
//     user payoffs, bootstrap callbacks, ...) go through call_python(fn,
//     args...), or hold a PythonCallGuard around the call. The guard enters
//     the interpreter's recursion guard and refuses with RecursionError when
//     the C stack left on the thread is below a safe margin, so a callback
//     that re-enters the package ever more deeply ends in RecursionError, on
//     any thread and at any recursion limit, instead of overflowing the stack.
//     Keep each binding's own stack use per call modest: no large arrays on
//     the stack (use a std::vector made once per call).
//   - Conversions report only their own findings: a wrong type is a TypeError
//     naming the argument, an integer outside the parameter's width an
//     OverflowError. Whatever the user's own __float__, __index__, __len__,
//     __iter__ or __getitem__ raises propagates unchanged, and no code
//     replaces or clears an exception for which pending_error_is_replaceable()
//     is false (BaseExceptions that are not Exceptions, MemoryError,
//     RecursionError). Before running such methods the converters make the
//     same C-stack check, since they too may call back into the package.
//   - Every array handed to Python, as a result or as a callback's argument,
//     is made by arrays.hpp (or StagedArray): a NumPy array that owns its
//     buffer (flags["OWNDATA"], base None), never a view of internal state.
//
// A bound class is a plain struct naming its Python module and class:
//   struct PySimpleQuote {
//       static constexpr const char* python_module = "orvane.quotes";
//       static constexpr const char* python_name = "SimpleQuote";
//       static PyTypeObject* create_type();   // ClassBuilder<PySimpleQuote>(...)...create()
//       std::shared_ptr<SimpleQuote> inner;
//   };
// Class hierarchies: a base is declared subclassable() (it may lack init());
// a bound subclass derives from the base's struct, declares
// `using bound_base = Base;` and its own python_name and create_type(), and
// may add state (for instance a typed second reference to the same core
// object). Methods written for the base (`R f(const Base&, ...)`), isinstance
// and every argument typed as `const Base&` serve every subclass; one thread
// owner and one borrow flag per object, whichever class view a call uses. A
// constructor called through a Python subclass builds an instance of that
// subclass. See instance.hpp.
//
// Methods are free functions `R f(const PySimpleQuote&, args...)` (shared
// borrow) or `R f(PySimpleQuote&, args...)` (exclusive, registered with
// Borrow::Exclusive). A parameter with a default in the text signature has
// type Opt<T>; an optional object argument is std::optional<Ref<T>>.
//
// Registration: py/registry.cpp lists every public name in order, each with
// class_entry<T>, enum_entry<E> or a function maker (a plain function that
// returns function_entry<Fn>(doc, "orvane.time")); module.cpp adds them.
#pragma once

#include "py/toolkit/arrays.hpp"
#include "py/toolkit/call.hpp"
#include "py/toolkit/class_builder.hpp"
#include "py/toolkit/convert.hpp"
#include "py/toolkit/draw_buffer.hpp"
#include "py/toolkit/enums.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/instance.hpp"
#include "py/toolkit/module_util.hpp"
#include "py/toolkit/object.hpp"
#include "py/toolkit/python_call.hpp"
#include "py/toolkit/signature.hpp"
#include "py/toolkit/staged_array.hpp"

namespace orvane::py {

// Registry helper for a bound class: its type object (new reference), or
// null with a Python error set.
template <BoundClass T>
PyObject* class_entry(PyObject*) {
    try {
        return Py_NewRef(reinterpret_cast<PyObject*>(type_object<T>()));
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// Registry helper for a module function: a new function object for Fn with
// its docstring (starting with the text signature) and __module__
// `module_path`, or null with a Python error set.
template <auto Fn>
PyObject* function_entry(const char* doc, const char* module_path) noexcept {
    try {
        return make_function<Fn>(doc, module_path);
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

}  // namespace orvane::py
