// Enumerations: one plain CPython class per enumeration (not nb::enum_).
//
// Each member is a singleton instance carrying a one-byte value; int(m)
// gives the value, repr and str "Frequency.Annual"; == and != hold against
// members of the same enumeration and against ints (bools included); every
// other comparison is NotImplemented (ordering raises TypeError); members
// are unhashable; the class cannot be instantiated. A binding parameter of an
// enumeration type accepts only that enumeration's members.
//
// Declaring one:
//   enum class PyFrequency : std::uint8_t { Annual = 0, Semiannual = 1, ... };
//   template <> struct EnumTraits<PyFrequency> { static const EnumDef def; };
//   const EnumDef EnumTraits<PyFrequency>::def{"orvane.time", "Frequency", DOC,
//       {{"Annual", 0}, {"Semiannual", 1}, ...}};   // attribute order
#pragma once

#include <Python.h>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "py/toolkit/convert.hpp"

namespace orvane::py {

struct EnumMember {
    const char* name;
    std::uint8_t value;
};

struct EnumDef {
    const char* module;  // "orvane.time"
    const char* name;    // "Frequency"
    const char* doc;
    std::vector<EnumMember> members;  // in class-attribute order

    EnumDef(const char* module_path, const char* class_name, const char* docstring,
            std::initializer_list<EnumMember> list)
        : module(module_path), name(class_name), doc(docstring), members(list) {}

    // Filled when the class is created (once per process).
    mutable PyTypeObject* type = nullptr;
    mutable std::vector<PyObject*> by_value;
};

template <class E>
struct EnumTraits;

template <class E>
concept BoundEnum = std::is_enum_v<E> && requires { EnumTraits<E>::def; };

// The class of `def`, created with its members on first need. Throws on failure.
PyTypeObject* enum_type(const EnumDef& def);
// A new reference to the member of that value; a value without a member is
// an internal fault.
PyObject* enum_member(const EnumDef& def, std::uint8_t value);
// The value of an enumeration member (obj must be one of def's members).
std::uint8_t enum_value(PyObject* obj) noexcept;
// A new reference to the member `member` of the enumeration class named
// `enumeration` ("FdScheme", "Douglas") among those created so far, or null
// (no error set) when there is none.
PyObject* enum_member_named(std::string_view enumeration, std::string_view member) noexcept;

template <BoundEnum E>
struct Arg<E> {
    static E load(PyObject* o, const char* arg) {
        const EnumDef& def = EnumTraits<E>::def;
        if (!def.type || Py_TYPE(o) != def.type) throw_not_instance(arg, o, def.name);
        return static_cast<E>(enum_value(o));
    }
};

template <BoundEnum E>
struct ToPython<E> {
    static PyObject* convert(E v) { return enum_member(EnumTraits<E>::def, static_cast<std::uint8_t>(v)); }
};

// Registry helper: the class object (new reference), or null with an error set.
template <BoundEnum E>
PyObject* enum_entry(PyObject*) {
    try {
        return Py_NewRef(reinterpret_cast<PyObject*>(enum_type(EnumTraits<E>::def)));
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

}  // namespace orvane::py
