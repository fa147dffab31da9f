/*
 * Builds one CPython class per enumeration on first request, with singleton members that carry a
 * one-byte value. enum_type creates the class and its members, fills the definition's by_value
 * table and registers the definition. enum_member and enum_member_named then hand out new
 * references from that table, and repr finds its names through the registered list. The list
 * stores plain pointers, so a definition must outlive its use.
 */
#include "py/toolkit/enums.hpp"

#include <algorithm>
#include <string>

#include "py/toolkit/class_builder.hpp"
#include "support/assert.hpp"

namespace orvane::py {

namespace enum_detail {

struct EnumObject {
    PyObject_HEAD
    std::uint8_t value;
};

// The EnumDef behind a type, looked up only for repr: a process-wide list of
// a few dozen enumerations.
std::vector<const EnumDef*>& all_defs() {
    static std::vector<const EnumDef*> defs;
    return defs;
}

const EnumDef* def_of(PyTypeObject* type) {
    for (const EnumDef* d : all_defs())
        if (d->type == type) return d;
    return nullptr;
}

PyObject* enum_repr(PyObject* self) {
    // Not null for a finished class: enum_type registers the definition before it returns the
    // type.
    const EnumDef* def = def_of(Py_TYPE(self));
    const std::uint8_t v = reinterpret_cast<EnumObject*>(self)->value;
    for (const EnumMember& m : def->members)
        if (m.value == v) return PyUnicode_FromFormat("%s.%s", def->name, m.name);
    return PyUnicode_FromFormat("%s(%d)", def->name, static_cast<int>(v));
}

PyObject* enum_int(PyObject* self) { return PyLong_FromLong(reinterpret_cast<EnumObject*>(self)->value); }

PyObject* enum_richcompare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    const long v = reinterpret_cast<EnumObject*>(self)->value;
    bool equal;
    if (Py_TYPE(other) == Py_TYPE(self)) {
        equal = reinterpret_cast<EnumObject*>(other)->value == v;
    } else if (PyLong_Check(other)) {  // bool is an int subclass
        int overflow = 0;
        // An int beyond long long gives -1 with overflow set and no Python error, so 2**70
        // compares unequal instead of raising.
        const long long w = PyLong_AsLongLongAndOverflow(other, &overflow);
        if (w == -1 && PyErr_Occurred()) return nullptr;
        equal = overflow == 0 && w == v;
    } else {
        Py_RETURN_NOTIMPLEMENTED;
    }
    // For value 2 against 3, equal is false: == gives false == true, so False; != gives false ==
    // false, so True.
    return Py_NewRef((equal == (op == Py_EQ)) ? Py_True : Py_False);
}

}  // namespace enum_detail

PyTypeObject* enum_type(const EnumDef& def) {
    namespace d = enum_detail;
    if (def.type) return def.type;
    const std::string qualified = std::string(def.module) + "." + def.name;
    PyType_Slot slots[] = {
        {Py_tp_doc, const_cast<char*>(def.doc)},
        {Py_tp_repr, reinterpret_cast<void*>(&d::enum_repr)},
        {Py_tp_richcompare, reinterpret_cast<void*>(&d::enum_richcompare)},
        {Py_tp_hash, reinterpret_cast<void*>(&PyObject_HashNotImplemented)},
        {Py_nb_int, reinterpret_cast<void*>(&d::enum_int)},
        {Py_tp_new, reinterpret_cast<void*>(&no_constructor_new)},
        {0, nullptr},
    };
    PyType_Spec spec = {
        qualified.c_str(),
        static_cast<int>(sizeof(d::EnumObject)),
        0,
#ifdef Py_TPFLAGS_IMMUTABLETYPE
        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
#else
        Py_TPFLAGS_DEFAULT,
#endif
        slots,
    };
    PyObject* type_obj = PyType_FromSpec(&spec);
    if (!type_obj) throw ErrorAlreadySet{};
    auto* type = reinterpret_cast<PyTypeObject*>(type_obj);

    std::uint8_t max_value = 0;
    for (const EnumMember& m : def.members) max_value = std::max(max_value, m.value);
    // Values 0, 1 and 4 give five slots, with 2 and 3 null. Widening before the + 1 lets a maximum
    // of 255 give 256 slots.
    std::vector<PyObject*> by_value(static_cast<std::size_t>(max_value) + 1, nullptr);
    for (const EnumMember& m : def.members) {
        // Allocated directly, because the class's tp_new slot is no_constructor_new.
        PyObject* member = PyType_GenericAlloc(type, 0);
        if (!member) throw ErrorAlreadySet{};
        reinterpret_cast<d::EnumObject*>(member)->value = m.value;
        // An immutable type refuses setattr; members go into its dict before use.
        if (PyDict_SetItemString(type->tp_dict, m.name, member) < 0) throw ErrorAlreadySet{};
        by_value[m.value] = member;  // the type's dict keeps it alive; the type lives forever
        Py_DECREF(member);
    }
    // Writing to tp_dict bypasses setattr, so cached attribute lookups must be invalidated by
    // hand.
    PyType_Modified(type);
    def.by_value = std::move(by_value);
    // Set only after the members exist: a failure above leaves it null, and the next call builds
    // the class again.
    def.type = type;  // the reference from PyType_FromSpec is kept for the process
    d::all_defs().push_back(&def);
    return type;
}

PyObject* enum_member(const EnumDef& def, std::uint8_t value) {
    enum_type(def);
    ORV_ASSERT(value < def.by_value.size() && def.by_value[value], "{} has no member of value {}", def.name,
               static_cast<int>(value));
    return Py_NewRef(def.by_value[value]);
}

// No type check: the cast is valid only for a member, which Arg::load ensures by comparing the
// exact type first.
std::uint8_t enum_value(PyObject* obj) noexcept { return reinterpret_cast<enum_detail::EnumObject*>(obj)->value; }

PyObject* enum_member_named(std::string_view enumeration, std::string_view member) noexcept {
    for (const EnumDef* d : enum_detail::all_defs()) {
        // Class names are compared without their module, so the search goes on to a later
        // enumeration of the same name if this one lacks the member.
        if (enumeration != d->name) continue;
        for (const EnumMember& m : d->members)
            if (member == m.name) return Py_NewRef(d->by_value[m.value]);
    }
    return nullptr;
}

}  // namespace orvane::py
