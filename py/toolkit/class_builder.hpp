// Declaring a bound class: real CPython methods, properties and slots on a
// nanobind-managed type.
//
//   PyTypeObject* PySimpleQuote::create_type() {
//       return ClassBuilder<PySimpleQuote>(CLASS_DOC)   // "SimpleQuote(value)\n--\n\n..."
//           .init<&simple_quote_new>()                  // PySimpleQuote (double)
//           .method<&simple_quote_value>(VALUE_DOC)     // "value($self)\n--\n\n..."
//           .create();
//   }
//
// Method docstrings start with CPython's text signature, so __doc__,
// __text_signature__ and inspect.signature come out exact; the class doc
// starts with "Name(sig)\n--\n\n" when the class has a constructor. A class
// without init() cannot be instantiated from Python (TypeError). Classes are
// final unless subclassable(); a bound subclass (T::bound_base) gets its
// base's type as its Python base. Every class is a GC type (cycles.hpp)
// unless it declares without_gc(). A text signature may name an enumeration
// member as a default ("scheme=FdScheme.Douglas"); help() then shows it
// (member_defaults.hpp).
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <string_view>
#include <type_traits>
#include <vector>

#include "py/toolkit/call.hpp"
#include "py/toolkit/instance.hpp"
#include "py/toolkit/member_defaults.hpp"
#include "py/toolkit/signature.hpp"

// nanobind takes a type-level vectorcall through this slot id on every
// Python version (CPython names it from 3.14 on).
#if !defined(Py_tp_vectorcall)
#define Py_tp_vectorcall 82
#endif

namespace orvane::py {

// Whether the B part of a D sits at D's own address, as a bound subclass's
// storage requires (single, non-virtual inheritance).
template <class B, class D>
bool base_at_offset_zero() noexcept {
    alignas(D) static unsigned char probe[sizeof(D)];
    D* d = reinterpret_cast<D*>(probe);
    return static_cast<const void*>(static_cast<B*>(d)) == static_cast<const void*>(d);
}
// tp_traverse and tp_clear of every bound class (cycles.hpp): what the
// object retains and, for an owner of held objects, those objects.
template <BoundClass T>
int holder_traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));  // a heap type's instances visit their type
    if (!nanobind::inst_ready(self)) return 0;
    const Holder<T>* h = holder_of<T>(self);
    if (const int r = traverse_retained(h->state.retained, visit, arg)) return r;
    if constexpr (HoldsObjects<T>) return h->value.held.traverse(visit, arg);
    return 0;
}
template <BoundClass T>
int holder_clear(PyObject* self) {
    if (!nanobind::inst_ready(self)) return 0;
    Holder<T>* h = holder_of<T>(self);
    clear_retained(h->state.retained);
    if constexpr (HoldsObjects<T>) h->value.held.clear();
    return 0;
}

// Fatal when a bound subclass's base part is not at offset 0.
void check_base_layout(bool ok, const char* name);
// Fatal when a class that opted out of GC is subclassable (a Python subclass
// has a __dict__, which may hold anything).
void check_gc_opt_out(bool ok, const char* name);

// tp_new of classes without a constructor.
PyObject* no_constructor_new(PyTypeObject* type, PyObject*, PyObject*) noexcept;
// A scratch module named `path`: nanobind derives the type's __module__ and
// its qualified tp_name ("orvane.time.Date") from it.
nanobind::object naming_scope(const char* path);

template <BoundClass T>
class ClassBuilder {
public:
    explicit ClassBuilder(const char* doc) : doc_(doc) {}

    // Fn(args...) -> T builds the value; its signature is the class doc's.
    template <auto Fn>
    ClassBuilder& init() {
        init_function_signature<Fn>(doc_, T::python_name, 0);
        slot(Py_tp_vectorcall, reinterpret_cast<void*>(&init_vectorcall<Fn>));
        slot(Py_tp_new, reinterpret_cast<void*>(&init_new<Fn>));
        slot(Py_tp_init, reinterpret_cast<void*>(&init_noop));
        has_init_ = true;
        return *this;
    }

    // Fn(const T&, args...) for a shared borrow, Fn(T&, args...) exclusive.
    // A special method ("__repr__($self)") coexists with the type slot of
    // that name: it replaces the slot's wrapper in the class, so it shows
    // its own docstring, while the operator itself still runs the slot.
    template <auto Fn, Borrow K = Borrow::Shared>
    ClassBuilder& method(const char* doc) {
        init_function_signature<Fn>(doc, T::python_name, 1);
        const char* name = name_of<Fn>();
        const std::string_view n(name);
        const bool special = n.size() > 4 && n.starts_with("__") && n.ends_with("__");
        methods_->push_back({name,
                             reinterpret_cast<PyCFunction>(
                                 reinterpret_cast<void (*)()>(&method_trampoline<Fn, K>)),
                             METH_FASTCALL | METH_KEYWORDS | (special ? METH_COEXIST : 0), doc});
        if (has_member_default(doc)) member_defaults_.push_back({name, doc, false});
        return *this;
    }

    // Fn(args...), called on the class.
    template <auto Fn>
    ClassBuilder& static_method(const char* doc) {
        init_function_signature<Fn>(doc, T::python_name, 0);
        methods_->push_back(
            {name_of<Fn>(),
             reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&function_trampoline<Fn>)),
             METH_FASTCALL | METH_KEYWORDS | METH_STATIC, doc});
        if (has_member_default(doc)) member_defaults_.push_back({name_of<Fn>(), doc, true});
        return *this;
    }

    // A read-only property: Fn(const T&) -> value.
    template <auto Fn>
    ClassBuilder& property(const char* name, const char* doc) {
        getsets_->push_back({name, &getter_trampoline<Fn>, nullptr, doc, nullptr});
        return *this;
    }

    // Lets the class be derived from: by bound subclasses (which name T as
    // their bound_base) and by Python classes. Classes are final otherwise.
    ClassBuilder& subclassable() {
        subclassable_ = true;
        return *this;
    }

    // Instances never keep Python objects: the class is not a GC type, so
    // creating and freeing one skips the collector entirely. Only for final
    // classes whose value holds no Python object and shares no core part
    // with an object that does (plain values: dates, periods, calendars,
    // result records); their instances retain nothing (cycles.hpp), since
    // nothing they reach can call back into Python.
    ClassBuilder& without_gc() {
        static_assert(!HoldsObjects<T> && std::is_void_v<bound_base_t<T>>,
                      "a class that holds objects or derives from a bound class takes part in GC");
        gc_ = false;
        return *this;
    }

    // Any other type slot (Py_tp_repr, Py_tp_hash, Py_tp_richcompare, Py_nb_add, ...).
    ClassBuilder& slot(int id, void* fn) {
        slots_.push_back({id, fn});
        return *this;
    }

    PyTypeObject* create() {
        namespace nb = nanobind;
        // CPython keeps pointers into these tables for the life of the type,
        // which lives as long as the process.
        if (!methods_->empty()) {
            methods_->push_back({nullptr, nullptr, 0, nullptr});
            slots_.push_back({Py_tp_methods, methods_->data()});
        }
        if (!getsets_->empty()) {
            getsets_->push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
            slots_.push_back({Py_tp_getset, getsets_->data()});
        }
        slots_.push_back({Py_tp_doc, const_cast<char*>(doc_)});
        // every bound class takes part in cyclic garbage collection unless
        // its instances can never keep a Python object
        check_gc_opt_out(gc_ || !subclassable_, T::python_name);
        if (gc_) {
            slots_.push_back({Py_tp_traverse, reinterpret_cast<void*>(&holder_traverse<T>)});
            slots_.push_back({Py_tp_clear, reinterpret_cast<void*>(&holder_clear<T>)});
        }
        if (!has_init_) slots_.push_back({Py_tp_new, reinterpret_cast<void*>(&no_constructor_new)});
        slots_.push_back({0, nullptr});
        nb::object scope = naming_scope(T::python_module);
        using Base = bound_base_t<T>;
        PyTypeObject* type = nullptr;
        if constexpr (std::is_void_v<Base>) {
            type = finish(scope, nb::type_slots(slots_.data()));
        } else {
            static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>,
                          "a bound subclass derives from its bound_base");
            check_base_layout(base_at_offset_zero<Base, T>(), T::python_name);
            // The base's type first: the subclass's derives from it.
            PyTypeObject* base = type_object<Base>();
            type = finish(scope, nb::type_slots(slots_.data()), nb::handle(reinterpret_cast<PyObject*>(base)));
        }
        // help() shows a default that is an enumeration member as that member
        if (has_init_ && has_member_default(doc_)) add_class_signature(type, doc_);
        for (const MemberDefault& m : member_defaults_) replace_with_member_defaults(type, m.name, m.doc, m.is_static);
        return type;
    }

private:
    template <class... Extra>
    PyTypeObject* finish(nanobind::object& scope, const Extra&... extra) {
        namespace nb = nanobind;
        if (subclassable_) {
            nb::class_<Holder<T>> cls(scope, T::python_name, extra...);
            return reinterpret_cast<PyTypeObject*>(cls.release().ptr());
        }
        nb::class_<Holder<T>> cls(scope, T::python_name, extra..., nb::is_final());
        // The caller caches the type for the life of the process: keep the
        // class's reference, or a type created on first need (whose scratch
        // scope dies here) is freed with its last instance.
        return reinterpret_cast<PyTypeObject*>(cls.release().ptr());
    }

    template <auto Fn>
    static const char* name_of() {
        // the part of the qualname after "Class."
        const std::string& q = signature_of<Fn>.qualname;
        return q.c_str() + q.rfind('.') + 1;
    }

    struct MemberDefault {
        const char* name;
        const char* doc;
        bool is_static;
    };

    const char* doc_;
    std::vector<MemberDefault> member_defaults_;  // methods whose text signature names a member
    bool has_init_ = false;
    bool subclassable_ = false;
    bool gc_ = true;
    std::vector<PyMethodDef>* methods_ = new std::vector<PyMethodDef>();
    std::vector<PyGetSetDef>* getsets_ = new std::vector<PyGetSetDef>();
    std::vector<PyType_Slot> slots_;
};

}  // namespace orvane::py
