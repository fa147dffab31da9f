/*
 * Gives routines and classes a __signature__ built from the text signature in their docstring. Two
 * small collected heap types carry it: a forwarder stands in for a routine and passes calls and
 * other lookups on to it, while a descriptor placed in a class's dict answers for that class. Both
 * keep only the docstring pointer at creation; the first read of __signature__ parses the text and
 * caches the result in the object, so that text must outlive them. Creating and installing them
 * throws ErrorAlreadySet on failure, whereas the slots called by the interpreter return null with
 * the Python error set.
 */
#include "py/toolkit/member_defaults.hpp"

#include <nanobind/nanobind.h>

#include <string>
#include <string_view>

#include "py/toolkit/enums.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/signature.hpp"
#include "support/assert.hpp"

namespace orvane::py {

namespace member_defaults_detail {

namespace nb = nanobind;

// "FdScheme.Douglas" is that member; anything else is a literal.
nb::object default_value(std::string_view text) {
    if (names_member(text)) {
        // For "FdScheme.Douglas" the dot is at index 8, so the lookup gets "FdScheme" and
        // "Douglas".
        const std::size_t dot = text.find('.');
        if (PyObject* member = enum_member_named(text.substr(0, dot), text.substr(dot + 1))) return nb::steal(member);
        const std::string message = "no enumeration member " + std::string(text) + " for a signature default";
        PyErr_SetString(PyExc_ValueError, message.c_str());
        throw nb::python_error();
    }
    // literal_eval accepts literals only, so a call or a bare name raises instead of running. The
    // explicit length is needed because a string_view need not end in a null character.
    return nb::module_::import_("ast").attr("literal_eval")(nb::str(text.data(), text.size()));
}

// inspect.Signature of the doc's text signature; a method keeps "$self" as a
// positional-only "self", as inspect shows a method descriptor's.
PyObject* build_signature(const char* doc, bool method) {
    nb::module_ inspect = nb::module_::import_("inspect");
    nb::object parameter = inspect.attr("Parameter");
    // The kind applies to every parameter until a bare "*" switches it for the rest: "($self, a,
    // *, scheme=FdScheme.Douglas)" on a method gives a positional-only self, a plain a and a
    // keyword-only scheme.
    nb::object kind = parameter.attr("POSITIONAL_OR_KEYWORD");
    nb::list parameters;
    for (std::string_view p : text_parameters(doc)) {
        // front() needs a non-empty text. For a function or a constructor the "$" parameter is
        // dropped, since the caller never passes it.
        if (p.front() == '$') {
            if (method) parameters.append(parameter(nb::str("self"), parameter.attr("POSITIONAL_ONLY")));
            continue;
        }
        if (p == "*") {
            kind = parameter.attr("KEYWORD_ONLY");
            continue;
        }
        const TextParameter written = split_default(p);
        nb::str py_name(written.name.data(), written.name.size());
        if (written.default_text.empty())
            parameters.append(parameter(py_name, kind));
        else
            parameters.append(parameter(py_name, kind, nb::arg("default") = default_value(written.default_text)));
    }
    // release() hands the only owned reference to the caller, which stores it in its slot.
    return inspect.attr("Signature")(parameters).release().ptr();
}

// The signature in `slot`, built on first use.
PyObject* cached_signature(PyObject*& slot, const char* doc, bool method) noexcept {
    // A failed build leaves the slot null, so the next read tries again. On success the slot keeps
    // its own reference and the caller gets a new one. Exceptions stop here because the callers
    // are C slots.
    if (!slot) {
        try {
            slot = build_signature(doc, method);
        } catch (...) {
            set_error_from_current_exception();
            return nullptr;
        }
    }
    return Py_NewRef(slot);
}

// ---- the callable standing for a method or function ---------------------------

struct Forwarder {
    PyObject_HEAD
    PyObject* inner;
    // Not copied: the text must live as long as the forwarder.
    const char* doc;
    // Null until __signature__ is first read.
    PyObject* signature;
    bool method;
};

Forwarder* as_forwarder(PyObject* self) { return reinterpret_cast<Forwarder*>(self); }

// The wrapped routine and the signature (whose defaults are objects) can lead
// back to the class holding the forwarder: the collector sees through it.
int forwarder_traverse(PyObject* self, visitproc visit, void* arg) {
    // An instance of a heap type owns a reference to its type, so the collector must be shown that
    // one too.
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(as_forwarder(self)->inner);
    Py_VISIT(as_forwarder(self)->signature);
    return 0;
}

int forwarder_clear(PyObject* self) {
    // Py_CLEAR nulls the field before dropping the reference, so code run by that release finds a
    // null inner and gets the ReferenceError.
    Py_CLEAR(as_forwarder(self)->inner);
    Py_CLEAR(as_forwarder(self)->signature);
    return 0;
}

void forwarder_dealloc(PyObject* self) {
    // The type is read first because tp_free destroys self, and its reference is dropped last.
    // Untracking comes before clearing so that the collector cannot visit an object being torn
    // down.
    PyTypeObject* type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    forwarder_clear(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// A forwarder the collector cleared has nothing left to call.
PyObject* cleared_forwarder() {
    PyErr_SetString(PyExc_ReferenceError, "the wrapped routine has been cleared");
    return nullptr;
}

PyObject* forwarder_call(PyObject* self, PyObject* args, PyObject* kwargs) {
    PyObject* inner = as_forwarder(self)->inner;
    if (!inner) return cleared_forwarder();
    return PyObject_Call(inner, args, kwargs);
}

// A method binds like a Python function; a function stays itself.
PyObject* forwarder_get(PyObject* self, PyObject* obj, PyObject*) {
    // Lookup on the class itself passes a null obj, so Class.method yields the forwarder, not a
    // bound method.
    if (!as_forwarder(self)->method || !obj || obj == Py_None) return Py_NewRef(self);
    return PyMethod_New(self, obj);
}

PyObject* forwarder_getattro(PyObject* self, PyObject* name) {
    Forwarder* f = as_forwarder(self);
    if (!f->inner) return cleared_forwarder();
    if (PyUnicode_Check(name)) {
        if (PyUnicode_CompareWithASCIIString(name, "__signature__") == 0)
            return cached_signature(f->signature, f->doc, f->method);
        // the wrapper type's own would answer these
        if (PyUnicode_CompareWithASCIIString(name, "__doc__") == 0 ||
            PyUnicode_CompareWithASCIIString(name, "__module__") == 0)
            return PyObject_GetAttr(f->inner, name);
    }
    // The wrapper's own attributes win; only an AttributeError sends the lookup on to the wrapped
    // routine, and other errors reach the caller.
    PyObject* found = PyObject_GenericGetAttr(self, name);
    if (found || !PyErr_ExceptionMatches(PyExc_AttributeError)) return found;
    PyErr_Clear();
    return PyObject_GetAttr(f->inner, name);  // __name__, __qualname__, __objclass__, __text_signature__, ...
}

PyObject* forwarder_repr(PyObject* self) {
    PyObject* inner = as_forwarder(self)->inner;
    return inner ? PyObject_Repr(inner) : PyUnicode_FromString("<cleared routine>");
}

// pydoc reads a routine's own docstring past getattr (object.__getattribute__):
// a data descriptor on the type answers it with the original's.
PyObject* forwarder_doc(PyObject* self, void*) {
    PyObject* inner = as_forwarder(self)->inner;
    return inner ? PyObject_GetAttrString(inner, "__doc__") : Py_NewRef(Py_None);
}

PyGetSetDef forwarder_getset[] = {
    {"__doc__", &forwarder_doc, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Methods and functions need separate types because the method descriptor flag belongs to the
// type, not to the instance.
PyTypeObject* make_forwarder_type(bool method) {
    PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(&forwarder_dealloc)},
        {Py_tp_traverse, reinterpret_cast<void*>(&forwarder_traverse)},
        {Py_tp_clear, reinterpret_cast<void*>(&forwarder_clear)},
        {Py_tp_call, reinterpret_cast<void*>(&forwarder_call)},
        {Py_tp_descr_get, reinterpret_cast<void*>(&forwarder_get)},
        {Py_tp_getattro, reinterpret_cast<void*>(&forwarder_getattro)},
        {Py_tp_repr, reinterpret_cast<void*>(&forwarder_repr)},
        {Py_tp_getset, forwarder_getset},
        {0, nullptr},
    };
    // A method is called with its instance first, without binding (as CPython
    // calls a method descriptor).
    unsigned int flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    if (method) flags |= Py_TPFLAGS_METHOD_DESCRIPTOR;
    PyType_Spec spec = {method ? "orvane_toolkit.method_with_member_defaults"
                               : "orvane_toolkit.function_with_member_defaults",
                        static_cast<int>(sizeof(Forwarder)), 0, flags, slots};
    PyObject* type = PyType_FromSpec(&spec);
    if (!type) throw ErrorAlreadySet{};
    return reinterpret_cast<PyTypeObject*>(type);  // kept for the process
}

PyTypeObject* forwarder_type(bool method) {
    static PyTypeObject* method_type = nullptr;
    static PyTypeObject* function_type = nullptr;
    // Binds to the cache entry itself, so the assignment below fills it. If creation throws, the
    // entry stays null and a later call retries.
    PyTypeObject*& type = method ? method_type : function_type;
    if (!type) type = make_forwarder_type(method);
    return type;
}

// ---- a class's __signature__ ----------------------------------------------------

struct ClassSignature {
    PyObject_HEAD
    PyTypeObject* owner;  // borrowed: bound classes live for the process
    const char* doc;
    PyObject* signature;
};

int class_signature_traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(reinterpret_cast<ClassSignature*>(self)->signature);
    return 0;
}

int class_signature_clear(PyObject* self) {
    Py_CLEAR(reinterpret_cast<ClassSignature*>(self)->signature);
    return 0;
}

void class_signature_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    class_signature_clear(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// The owner's own constructor signature; None for subclasses (whose
// constructors differ) and instances.
PyObject* class_signature_get(PyObject* self, PyObject* obj, PyObject* type) {
    auto* c = reinterpret_cast<ClassSignature*>(self);
    if ((obj && obj != Py_None) || type != reinterpret_cast<PyObject*>(c->owner)) return Py_NewRef(Py_None);
    // Passing false drops a "$self" from the constructor's text.
    return cached_signature(c->signature, c->doc, false);
}

PyTypeObject* class_signature_type() {
    static PyTypeObject* type = nullptr;
    if (type) return type;
    PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(&class_signature_dealloc)},
        {Py_tp_traverse, reinterpret_cast<void*>(&class_signature_traverse)},
        {Py_tp_clear, reinterpret_cast<void*>(&class_signature_clear)},
        {Py_tp_descr_get, reinterpret_cast<void*>(&class_signature_get)},
        {0, nullptr},
    };
    PyType_Spec spec = {"orvane_toolkit.class_signature", static_cast<int>(sizeof(ClassSignature)), 0,
                        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC, slots};
    PyObject* created = PyType_FromSpec(&spec);
    if (!created) throw ErrorAlreadySet{};
    type = reinterpret_cast<PyTypeObject*>(created);  // kept for the process
    return type;
}

}  // namespace member_defaults_detail

PyObject* with_member_defaults(PyObject* inner, const char* doc, bool method) {
    namespace d = member_defaults_detail;
    // PyType_GenericAlloc returns zeroed memory already tracked by the collector; until the fields
    // are set, traversal meets null pointers, which Py_VISIT skips.
    PyObject* obj = PyType_GenericAlloc(d::forwarder_type(method), 0);
    if (!obj) throw ErrorAlreadySet{};
    d::Forwarder* f = d::as_forwarder(obj);
    f->inner = Py_NewRef(inner);
    f->doc = doc;
    f->signature = nullptr;
    f->method = method;
    return obj;
}

void add_class_signature(PyTypeObject* type, const char* doc) {
    namespace d = member_defaults_detail;
    PyObject* obj = PyType_GenericAlloc(d::class_signature_type(), 0);
    if (!obj) throw ErrorAlreadySet{};
    auto* c = reinterpret_cast<d::ClassSignature*>(obj);
    c->owner = type;
    c->doc = doc;
    c->signature = nullptr;
    // Writing to tp_dict directly bypasses type attribute assignment, so PyType_Modified must
    // follow to drop cached lookups. The dict takes its own reference, hence the release before
    // the result is tested.
    const int failed = PyDict_SetItemString(type->tp_dict, "__signature__", obj);
    Py_DECREF(obj);
    if (failed) throw ErrorAlreadySet{};
    PyType_Modified(type);
}

void replace_with_member_defaults(PyTypeObject* type, const char* name, const char* doc, bool is_static) {
    // Looks in the class's own dict only, so an inherited method is not found.
    PyObject* entry = PyDict_GetItemString(type->tp_dict, name);  // borrowed
    ORV_ASSERT(entry != nullptr, "method {} missing from its class", name);
    // A static method's entry is a staticmethod object; its __func__ is the routine to wrap, and
    // the forwarder is wrapped in a new staticmethod below.
    PyObject* inner = is_static ? PyObject_GetAttrString(entry, "__func__") : Py_NewRef(entry);
    if (!inner) throw ErrorAlreadySet{};
    PyObject* forwarder = nullptr;
    try {
        forwarder = with_member_defaults(inner, doc, !is_static);
    } catch (...) {
        Py_DECREF(inner);
        throw;
    }
    // The forwarder holds its own reference by now.
    Py_DECREF(inner);
    PyObject* value = is_static ? PyStaticMethod_New(forwarder) : Py_NewRef(forwarder);
    Py_DECREF(forwarder);
    if (!value) throw ErrorAlreadySet{};
    const int failed = PyDict_SetItemString(type->tp_dict, name, value);
    Py_DECREF(value);
    if (failed) throw ErrorAlreadySet{};
    PyType_Modified(type);
}

}  // namespace orvane::py
