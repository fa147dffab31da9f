// Instances of bound classes: type lookup, access, creation and borrowed
// references.
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "py/toolkit/convert.hpp"
#include "py/toolkit/cycles.hpp"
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

// Class hierarchies. A bound subclass derives (singly, publicly) from the
// bound base's struct and names it:
//   struct PyFlatForward : PyYieldTermStructure {
//       using bound_base = PyYieldTermStructure;
//       static constexpr const char* python_name = "FlatForward";
//       static PyTypeObject* create_type();
//       // added state, if any
//   };
// Its Python type derives from the base's, which is created first and must
// be declared subclassable (ClassBuilder::subclassable). The base's methods,
// isinstance and every argument typed as the base serve the subclass; the
// instance keeps one thread owner and one borrow flag (see Holder).
template <class T, class = void>
struct bound_base_of {
    using type = void;
};
template <class T>
struct bound_base_of<T, std::void_t<typename T::bound_base>> {
    using type = typename T::bound_base;
};
template <class T>
using bound_base_t = typename bound_base_of<T>::type;

// The type object of T once created; null before its first need.
template <class T>
inline PyTypeObject* bound_type = nullptr;

namespace instance_detail {
// Fatal unless `type` stores Holder<T> (a struct that forgot its own
// create_type() would otherwise inherit its base's).
void check_type_stores(PyTypeObject* type, const std::type_info& holder, const char* name);
// Sets the fault exception for a call on `obj` from a foreign thread, naming
// the object's own class.
void set_thread_error_for(PyObject* obj) noexcept;
}  // namespace instance_detail

// The type object of T, created on first need. Throws on failure.
template <BoundClass T>
PyTypeObject* type_object() {
    if (!bound_type<T>) {
        PyTypeObject* type = T::create_type();
        instance_detail::check_type_stores(type, typeid(Holder<T>), T::python_name);
        bound_type<T> = type;
    }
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

// Whether `obj` (an instance of T or of a subclass) is on its owner thread;
// otherwise sets the fault exception naming the object's class.
template <class T>
bool check_owner_thread(PyObject* obj, const Holder<T>* h) noexcept {
    if constexpr (is_unsendable<T>) {
        if (!h->state.on_owner_thread()) [[unlikely]] {
            if (Py_TYPE(obj) == bound_type<T>)
                set_thread_error(T::python_module, T::python_name);
            else
                instance_detail::set_thread_error_for(obj);
            return false;
        }
    }
    return true;
}

// A new instance of `type` holding T(args...): `type` is T's type or a
// Python subclass of it (which stores a Holder<T> too). Throws on failure.
template <BoundClass T, class... A>
PyObject* make_instance_of(PyTypeObject* type, A&&... args) {
    PyObject* obj = nanobind::inst_alloc(reinterpret_cast<PyObject*>(type)).release().ptr();
    if (!obj) throw ErrorAlreadySet{};
    Holder<T>* h = holder_of<T>(obj);
    try {
        new (h) Holder<T>(std::in_place, std::forward<A>(args)...);
    } catch (...) {
        Py_DECREF(obj);  // not marked ready: no destructor runs
        throw;
    }
    nanobind::inst_mark_ready(obj);
    // a class outside the collector retains nothing (ClassBuilder::without_gc)
    if (!PyType_IS_GC(type)) return obj;
    bool holds = false;
    if constexpr (HoldsObjects<T>) holds = static_cast<bool>(h->value.held);
    try {
        adopt_new_instance(obj, h->state, holds, type == bound_type<T>);
    } catch (...) {
        Py_DECREF(obj);
        throw;
    }
    return obj;
}

// A new instance of T holding T(args...). Throws on failure.
template <BoundClass T, class... A>
PyObject* make_instance(A&&... args) {
    return make_instance_of<T>(type_object<T>(), std::forward<A>(args)...);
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
        if (!check_owner_thread(obj, h)) throw ErrorAlreadySet{};
        BorrowGuard<K> guard(h->state);
        if (!guard) throw ErrorAlreadySet{};
        if (h->state.retained) [[unlikely]]
            note_holding_input(obj);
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
