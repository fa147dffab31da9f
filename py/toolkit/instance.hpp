// Instances of bound classes: type lookup, access, creation and borrowed
// references.
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <new>
#include <utility>

#include "py/toolkit/convert.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/object.hpp"

namespace orvane::py {

// A C++ struct bound as a Python class: it names its Python module and class
// and builds its type object once (with ClassBuilder, class_builder.hpp).
template <class T>
concept BoundClass = requires {
    { T::python_module } -> std::convertible_to<const char*>;
    { T::python_name } -> std::convertible_to<const char*>;
    { T::create_type() } -> std::same_as<PyTypeObject*>;
};

// The type object of T once created; null before its first need.
template <class T>
inline PyTypeObject* bound_type = nullptr;

// The type object of T, created on first need. Throws on failure.
template <BoundClass T>
PyTypeObject* type_object() {
    if (!bound_type<T>) bound_type<T> = T::create_type();
    return bound_type<T>;
}

template <class T>
bool is_instance(PyObject* obj) noexcept {
    return bound_type<T> && PyObject_TypeCheck(obj, bound_type<T>);
}

template <class T>
Holder<T>* holder_of(PyObject* obj) noexcept {
    return nanobind::inst_ptr<Holder<T>>(obj);
}

// A new instance of T holding T(args...). Throws on failure.
template <BoundClass T, class... A>
PyObject* make_instance(A&&... args) {
    PyTypeObject* type = type_object<T>();
    PyObject* obj = nanobind::inst_alloc(reinterpret_cast<PyObject*>(type)).release().ptr();
    if (!obj) throw ErrorAlreadySet{};
    try {
        new (holder_of<T>(obj)) Holder<T>(std::in_place, std::forward<A>(args)...);
    } catch (...) {
        Py_DECREF(obj);  // not marked ready: no destructor runs
        throw;
    }
    nanobind::inst_mark_ready(obj);
    return obj;
}

// The value of an instance, checked for its thread and borrowed for the
// lifetime of the Ref (shared or exclusive). The Ref owns a reference to the
// object: an argument may be alive only through a temporary (the list copy of
// a sequence argument), which is released before the call ends.
template <class T, Borrow K = Borrow::Shared>
class Ref {
public:
    // `arg` names the argument in the TypeError for a wrong type.
    static Ref acquire(PyObject* obj, const char* arg) {
        if (!is_instance<T>(obj)) throw_not_instance(arg, obj, T::python_name);
        return acquire_unchecked(obj);
    }
    // obj is known to be an instance of T.
    static Ref acquire_unchecked(PyObject* obj) {
        Holder<T>* h = holder_of<T>(obj);
        if constexpr (is_unsendable<T>) {
            if (!h->state.on_owner_thread()) {
                set_thread_error(T::python_module, T::python_name);
                throw ErrorAlreadySet{};
            }
        }
        BorrowGuard<K> guard(h->state);
        if (!guard) throw ErrorAlreadySet{};
        return Ref(nanobind::borrow(obj), h, std::move(guard));
    }

    Ref(Ref&&) noexcept = default;

    using value_type = std::conditional_t<K == Borrow::Shared, const T, T>;
    value_type& operator*() const noexcept { return holder_->value; }
    value_type* operator->() const noexcept { return &holder_->value; }
    operator value_type&() const noexcept { return holder_->value; }
    // The Python object (borrowed).
    PyObject* object() const noexcept { return obj_.ptr(); }

private:
    Ref(nanobind::object obj, Holder<T>* h, BorrowGuard<K>&& g) noexcept
        : obj_(std::move(obj)), holder_(h), guard_(std::move(g)) {}
    // Declared first, so destroyed last: the borrow is released before the
    // object can go.
    nanobind::object obj_;
    Holder<T>* holder_;
    BorrowGuard<K> guard_;
};

// Lets Ref<T> sit inside std::optional / Opt parameters.
template <class T, Borrow K>
struct Arg<Ref<T, K>> {
    static Ref<T, K> load(PyObject* o, const char* arg) { return Ref<T, K>::acquire(o, arg); }
};

template <BoundClass T>
struct ToPython<T> {
    template <class U>
    static PyObject* convert(U&& v) {
        return make_instance<T>(std::forward<U>(v));
    }
};

}  // namespace orvane::py
