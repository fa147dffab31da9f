// Trampolines: CPython entry points generated from plain C++ functions.
//
// Every method runs the same sequence: (1) parse the fastcall arguments
// against the text signature, (2) check the calling thread, (3) borrow the
// Python object (shared or exclusive), (4) extract the arguments one by one in
// signature order (the first failure names its argument), (5) call the C++
// function, (6) convert its result; the borrows are released on every exit.
// C++ exceptions become Python errors through set_error_from_current_exception.
#pragma once

#include <Python.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "py/toolkit/convert.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/instance.hpp"
#include "py/toolkit/member_defaults.hpp"
#include "py/toolkit/object.hpp"
#include "py/toolkit/signature.hpp"
#include "support/assert.hpp"

namespace orvane::py {

template <class... T>
struct type_list {};

template <class F>
struct fn_traits;
template <class R, class... A>
struct fn_traits<R (*)(A...)> {
    using result = R;
    using params = type_list<A...>;
    static constexpr std::size_t arity = sizeof...(A);
};
template <class R, class... A>
struct fn_traits<R (*)(A...) noexcept> : fn_traits<R (*)(A...)> {};

template <class L>
struct drop_first;
template <class First, class... Rest>
struct drop_first<type_list<First, Rest...>> {
    using first = First;
    using rest = type_list<Rest...>;
};

// How one parameter type is extracted: bound classes by reference go through
// Ref (thread check and borrow), everything else through Arg.
template <class P>
struct caster {
    using type = std::remove_cvref_t<P>;
    static type load(PyObject* o, const char* arg) { return Arg<type>::load(o, arg); }
};
template <BoundClass T>
struct caster<const T&> {
    using type = Ref<T, Borrow::Shared>;
    static type load(PyObject* o, const char* arg) { return type::acquire(o, arg); }
};
template <BoundClass T>
struct caster<T&> {
    using type = Ref<T, Borrow::Exclusive>;
    static type load(PyObject* o, const char* arg) { return type::acquire(o, arg); }
};
template <class T, Borrow K>
struct caster<Ref<T, K>> {
    using type = Ref<T, K>;
    static type load(PyObject* o, const char* arg) { return type::acquire(o, arg); }
};

// One Signature per bound C++ function, filled when its class or module
// function is created.
template <auto Fn>
inline Signature signature_of{};

namespace call_detail {

void check_default(const Signature& sig, std::size_t i, bool omittable);

template <class... P>
void check_defaults([[maybe_unused]] const Signature& sig, type_list<P...>) {
    [[maybe_unused]] std::size_t i = 0;
    (check_default(sig, i++, is_omittable<typename caster<P>::type>::value), ...);
}

template <class R, class F>
PyObject* finish(F&& f) {
    if constexpr (std::is_void_v<R>) {
        f();
        return Py_NewRef(Py_None);
    } else {
        return to_python(f());
    }
}

template <auto Fn, class R, class... P, std::size_t... I, class... Self>
PyObject* invoke(type_list<P...>, std::index_sequence<I...>, [[maybe_unused]] const Signature& sig,
                 [[maybe_unused]] PyObject* const* slots, Self&... self) {
    // A braced list is evaluated left to right: the first failing argument
    // is the one reported.
    std::tuple<typename caster<P>::type...> values{caster<P>::load(slots[I], sig.names[I].c_str())...};
    return finish<R>([&]() -> decltype(auto) { return Fn(self..., std::move(std::get<I>(values))...); });
}

// A constructor: the value Fn builds goes into a new instance of `type`.
template <auto Fn, class T, class... P, std::size_t... I>
PyObject* invoke_into(PyTypeObject* type, type_list<P...>, std::index_sequence<I...>,
                      [[maybe_unused]] const Signature& sig, [[maybe_unused]] PyObject* const* slots) {
    std::tuple<typename caster<P>::type...> values{caster<P>::load(slots[I], sig.names[I].c_str())...};
    return make_instance_of<T>(type, Fn(std::move(std::get<I>(values))...));
}

}  // namespace call_detail

template <auto Fn>
void init_function_signature(const char* doc, const char* qualname_prefix, std::size_t skip) {
    using traits = fn_traits<decltype(Fn)>;
    init_signature(signature_of<Fn>, doc, qualname_prefix, traits::arity - skip);
    if constexpr (traits::arity > 0) {
        if (skip == 1)
            call_detail::check_defaults(signature_of<Fn>, typename drop_first<typename traits::params>::rest{});
        else
            call_detail::check_defaults(signature_of<Fn>, typename traits::params{});
    }
}

// ---- functions without self: module functions and static methods ---------

template <auto Fn>
PyObject* function_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) noexcept {
    using traits = fn_traits<decltype(Fn)>;
    constexpr std::size_t N = traits::arity;
    const Signature& sig = signature_of<Fn>;
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    PyObject* buffer[N > 0 ? N : 1];
    PyObject* const* slots = args;
    if (kwnames || nargs != static_cast<Py_ssize_t>(N) || sig.positional != nargs) {
        if (!parse_arguments(sig, args, nargs, kwnames, buffer)) return nullptr;
        slots = buffer;
    }
    InputFrame frame;
    try {
        return call_detail::invoke<Fn, typename traits::result>(typename traits::params{},
                                                                std::make_index_sequence<N>{}, sig, slots);
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// ---- methods: the first parameter is the object (const T& or T&) -----------

template <auto Fn, Borrow K>
PyObject* method_trampoline(PyObject* self, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) noexcept {
    using traits = fn_traits<decltype(Fn)>;
    using split = drop_first<typename traits::params>;
    using T = std::remove_cvref_t<typename split::first>;
    static_assert(K == Borrow::Exclusive || std::is_const_v<std::remove_reference_t<typename split::first>>,
                  "a shared-borrow method takes its object as const T&");
    constexpr std::size_t N = traits::arity - 1;
    const Signature& sig = signature_of<Fn>;
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    PyObject* buffer[N > 0 ? N : 1];
    PyObject* const* slots = args;
    if (kwnames || nargs != static_cast<Py_ssize_t>(N) || sig.positional != nargs) {
        if (!parse_arguments(sig, args, nargs, kwnames, buffer)) return nullptr;
        slots = buffer;
    }
    // self is an instance of T or of a subclass: both store a Holder<T> view.
    Holder<T>* h = holder_of<T>(self);
    if (!check_owner_thread(self, h)) return nullptr;
    BorrowGuard<K> guard(h->state);
    if (!guard) return nullptr;
    InputFrame frame;
    if (h->state.retained) [[unlikely]]
        note_holding_input(self);
    PyObject* result = nullptr;
    try {
        result = call_detail::invoke<Fn, typename traits::result>(typename split::rest{},
                                                                  std::make_index_sequence<N>{}, sig, slots, h->value);
    } catch (...) {
        set_error_from_current_exception();
    }
    // whichever way the call ended, what it may have stored stays alive
    // (an object outside the collector stores nothing that calls back)
    if ((h->state.retained || !frame.empty()) && PyType_IS_GC(Py_TYPE(self))) [[unlikely]] {
        if (!retain_method_inputs(self, h->state, &signature_of<Fn>, frame.inputs())) {
            Py_XDECREF(result);
            return nullptr;
        }
    }
    return result;
}

// ---- constructors: Fn builds the value, the toolkit places it in the instance

namespace call_detail {
// Whether `type` may receive a value built for `own` (the class whose
// constructor runs): `own` itself or a Python subclass of it. Sets TypeError
// otherwise (a bound subclass has its own constructor and storage).
bool accepts_constructed_value(PyTypeObject* type, PyTypeObject* own, const std::type_info& holder) noexcept;
}  // namespace call_detail

template <auto Fn>
PyObject* init_vectorcall(PyObject* type, PyObject* const* args, std::size_t nargsf, PyObject* kwnames) noexcept {
    using traits = fn_traits<decltype(Fn)>;
    using T = std::remove_cvref_t<typename traits::result>;
    constexpr std::size_t N = traits::arity;
    const Signature& sig = signature_of<Fn>;
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    PyObject* buffer[N > 0 ? N : 1];
    PyObject* const* slots = args;
    if (kwnames || nargs != static_cast<Py_ssize_t>(N) || sig.positional != nargs) {
        if (!parse_arguments(sig, args, nargs, kwnames, buffer)) return nullptr;
        slots = buffer;
    }
    // `type` is T's own type, or a Python subclass being instantiated.
    auto* target = reinterpret_cast<PyTypeObject*>(type);
    if (target != bound_type<T> && !call_detail::accepts_constructed_value(target, bound_type<T>, typeid(Holder<T>)))
        return nullptr;
    InputFrame frame;
    try {
        return call_detail::invoke_into<Fn, T>(target, typename traits::params{}, std::make_index_sequence<N>{}, sig,
                                               slots);
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

template <auto Fn>
PyObject* init_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
    return vectorcall_from_tuple(&init_vectorcall<Fn>, reinterpret_cast<PyObject*>(type), args, kwargs);
}

// The value is complete after __new__; a repeated __init__ changes nothing.
inline int init_noop(PyObject*, PyObject*, PyObject*) noexcept { return 0; }

// ---- properties ------------------------------------------------------------

template <auto Fn>
PyObject* getter_trampoline(PyObject* self, void*) noexcept {
    using traits = fn_traits<decltype(Fn)>;
    using T = std::remove_cvref_t<typename drop_first<typename traits::params>::first>;
    InputFrame frame;
    try {
        auto ref = Ref<T, Borrow::Shared>::acquire_unchecked(self);
        return call_detail::finish<typename traits::result>([&]() -> decltype(auto) { return Fn(*ref); });
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// ---- type slots --------------------------------------------------------------

// tp_repr / tp_str: Fn(const T&) -> std::string
template <auto Fn>
PyObject* repr_slot(PyObject* self) noexcept {
    using T = std::remove_cvref_t<typename drop_first<typename fn_traits<decltype(Fn)>::params>::first>;
    InputFrame frame;
    try {
        auto ref = Ref<T, Borrow::Shared>::acquire_unchecked(self);
        return to_python(Fn(*ref));
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// tp_hash: Fn(const T&) -> Py_hash_t; -1 (the error value) becomes -2.
template <auto Fn>
Py_hash_t hash_slot(PyObject* self) noexcept {
    using T = std::remove_cvref_t<typename drop_first<typename fn_traits<decltype(Fn)>::params>::first>;
    InputFrame frame;
    try {
        auto ref = Ref<T, Borrow::Shared>::acquire_unchecked(self);
        const Py_hash_t h = Fn(*ref);
        return h == -1 ? -2 : h;
    } catch (...) {
        set_error_from_current_exception();
        return -1;
    }
}

// tp_richcompare defining == and != only, through Fn(const T&, const T&) ->
// bool; other operators and other operand types are not implemented.
template <auto Fn>
PyObject* equality_slot(PyObject* self, PyObject* other, int op) noexcept {
    using T = std::remove_cvref_t<typename drop_first<typename fn_traits<decltype(Fn)>::params>::first>;
    if ((op != Py_EQ && op != Py_NE) || !is_instance<T>(self) || !is_instance<T>(other)) Py_RETURN_NOTIMPLEMENTED;
    InputFrame frame;
    try {
        auto a = Ref<T, Borrow::Shared>::acquire_unchecked(self);
        auto b = Ref<T, Borrow::Shared>::acquire_unchecked(other);
        const bool equal = Fn(*a, *b);
        return Py_NewRef((equal == (op == Py_EQ)) ? Py_True : Py_False);
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// Binary number slots (nb_add, nb_subtract, ...): Fn(const T&, PyObject*
// other) returns a new reference, or Py_NotImplemented (new reference). A
// reflected call (other operand first) is not implemented.
template <auto Fn>
PyObject* binary_slot(PyObject* left, PyObject* right) noexcept {
    using T = std::remove_cvref_t<typename drop_first<typename fn_traits<decltype(Fn)>::params>::first>;
    if (!is_instance<T>(left)) Py_RETURN_NOTIMPLEMENTED;
    InputFrame frame;
    try {
        auto ref = Ref<T, Borrow::Shared>::acquire_unchecked(left);
        return Fn(*ref, right);
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// Sequence slots. sq_length / mp_length: Fn(const T&) -> std::size_t.
template <auto Fn>
Py_ssize_t length_slot(PyObject* self) noexcept {
    using T = std::remove_cvref_t<typename drop_first<typename fn_traits<decltype(Fn)>::params>::first>;
    InputFrame frame;
    try {
        auto ref = Ref<T, Borrow::Shared>::acquire_unchecked(self);
        return static_cast<Py_ssize_t>(Fn(*ref));
    } catch (...) {
        set_error_from_current_exception();
        return -1;
    }
}

// mp_subscript: Fn(const T&, PyObject* key) -> R, the key as the caller gave
// it (a negative index not yet resolved, unlike sq_item's).
template <auto Fn>
PyObject* subscript_slot(PyObject* self, PyObject* key) noexcept {
    using T = std::remove_cvref_t<typename drop_first<typename fn_traits<decltype(Fn)>::params>::first>;
    InputFrame frame;
    try {
        auto ref = Ref<T, Borrow::Shared>::acquire_unchecked(self);
        return to_python(Fn(*ref, key));
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// sq_item: Fn(const T&, Py_ssize_t) -> R; what makes the sequence protocol
// (iteration until IndexError) available.
template <auto Fn>
PyObject* item_slot(PyObject* self, Py_ssize_t i) noexcept {
    using T = std::remove_cvref_t<typename drop_first<typename fn_traits<decltype(Fn)>::params>::first>;
    InputFrame frame;
    try {
        auto ref = Ref<T, Borrow::Shared>::acquire_unchecked(self);
        return to_python(Fn(*ref, i));
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

// ---- module functions ----------------------------------------------------------

template <auto Fn>
inline PyMethodDef function_def{};

// A new function object for Fn, with the docstring `doc` (starting with its
// text signature) and __module__ `module_path`. Throws on failure.
template <auto Fn>
PyObject* make_function(const char* doc, const char* module_path) {
    init_function_signature<Fn>(doc, "", 0);
    PyMethodDef& def = function_def<Fn>;
    def.ml_name = signature_of<Fn>.qualname.c_str();
    def.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&function_trampoline<Fn>));
    def.ml_flags = METH_FASTCALL | METH_KEYWORDS;
    def.ml_doc = doc;
    PyObject* module_name = PyUnicode_FromString(module_path);
    if (!module_name) throw ErrorAlreadySet{};
    PyObject* f = PyCFunction_NewEx(&def, nullptr, module_name);
    Py_DECREF(module_name);
    if (!f) throw ErrorAlreadySet{};
    if (!has_member_default(doc)) return f;
    // help() shows a default that is an enumeration member as that member
    PyObject* shown = nullptr;
    try {
        shown = with_member_defaults(f, doc, false);
    } catch (...) {
        Py_DECREF(f);
        throw;
    }
    Py_DECREF(f);
    return shown;
}

}  // namespace orvane::py
