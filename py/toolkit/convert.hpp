// Argument converters and result conversion.
//
// Arg<P>::load(obj, name) turns one Python argument into the C++ parameter
// type P, or sets a Python error naming the argument and throws
// ErrorAlreadySet. The converters report only their own findings (a wrong
// type, an int out of the parameter's width, a conversion method returning
// the wrong type, a NumPy array that NumPy will not turn into a number);
// whatever the object's own __float__, __index__, __len__, __iter__ or
// __getitem__ raises propagates unchanged:
//   double            any real number (float, int, objects with __float__;
//                     never a complex number, NumPy's included)
//   bool              Python bools and NumPy bool scalars only
//   integers          int (or __index__) in the parameter's width, else
//                     OverflowError (negative for unsigned included)
//   std::string_view  str (valid for the duration of the call)
//   std::string       str
//   std::vector<T>    any sequence but str and bytes, element by element; a
//                     one-dimensional C-contiguous float64 numpy.ndarray is
//                     read for std::vector<double> in one copy (same values)
//   Float64View       as std::vector<double>, but a one-dimensional
//                     C-contiguous float64 numpy.ndarray is read in place,
//                     its buffer held for the call
//   std::optional<T>  None or T
//   Opt<T>            the parameter may be omitted (a default in the text
//                     signature); omitted gives an empty Opt
//   enumerations      members of that enumeration only (enums.hpp)
//   const T& / T&     an instance of bound class T (classes.hpp), thread
//                     checked and borrowed (shared / exclusive) for the call
//   PyObject*         the object itself, borrowed
//
// to_python(value) converts results: void -> None, bool, integers, double,
// strings, std::optional (None), std::vector (a new list of the converted
// elements), std::pair (a new 2-tuple), enumerations (their singleton members), bound classes (a new
// instance), nanobind objects, PyObject* (a new reference, passed through).
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "py/toolkit/errors.hpp"

namespace orvane::py {

template <class T>
inline constexpr bool is_std_optional = false;
template <class T>
inline constexpr bool is_std_optional<std::optional<T>> = true;

// A parameter with a default: empty when the caller omitted it. A parameter
// that may also be None is an Opt<std::optional<U>>, read with or_none() or
// pointer_or_null() below.
template <class T>
struct Opt : std::optional<T> {
    using std::optional<T>::optional;

    // What was passed; empty when omitted or None.
    [[nodiscard]] T or_none() const&
        requires is_std_optional<T>
    {
        return this->value_or(std::nullopt);
    }
    [[nodiscard]] T or_none() &&
        requires is_std_optional<T>
    {
        return std::move(*this).value_or(std::nullopt);
    }

    // A pointer to what was passed (for an instance argument, to its value);
    // null when omitted or None. Valid while the parameter lives.
    [[nodiscard]] auto pointer_or_null() const
        requires is_std_optional<T>
    {
        const std::optional<T>& passed = *this;
        if constexpr (requires(const typename T::value_type& v) { *v; })
            return passed && *passed ? &***passed : nullptr;
        else
            return passed && *passed ? &**passed : nullptr;
    }
};

// "argument 'x': 'str' object is not an instance of 'Date'"
[[noreturn]] void throw_not_instance(const char* arg, PyObject* obj, const char* expected);
// The short type name of obj, "str" or "Date".
std::string type_name(PyObject* obj);

long long load_signed(PyObject* obj, const char* arg, long long min, long long max);
unsigned long long load_unsigned(PyObject* obj, const char* arg, unsigned long long max);
double load_real(PyObject* obj, const char* arg);
bool load_bool(PyObject* obj, const char* arg);
std::string_view load_str(PyObject* obj, const char* arg);
// The number of dimensions of an exact numpy.ndarray (by type name: the
// toolkit needs no NumPy headers, and a subclass's ndim may run Python code);
// -1 for every other object.
long numpy_array_dimensions(PyObject* obj);
// Refuses str, bytes, bytearray and a 0-dimensional NumPy array; returns a new reference to a list or
// tuple (PySequence_Fast), never to a list that other code can change (a given list is copied).
PyObject* load_sequence(PyObject* obj, const char* arg);

template <class T, class = void>
struct Arg;

template <>
struct Arg<double> {
    static double load(PyObject* o, const char* arg) {
        if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
        return load_real(o, arg);
    }
};

template <>
struct Arg<bool> {
    static bool load(PyObject* o, const char* arg) {
        if (o == Py_True) return true;
        if (o == Py_False) return false;
        return load_bool(o, arg);
    }
};

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct Arg<I> {
    static I load(PyObject* o, const char* arg) {
        if constexpr (std::is_signed_v<I>) {
            return static_cast<I>(load_signed(o, arg, std::numeric_limits<I>::min(), std::numeric_limits<I>::max()));
        } else {
            return static_cast<I>(load_unsigned(o, arg, std::numeric_limits<I>::max()));
        }
    }
};

template <>
struct Arg<std::string_view> {
    static std::string_view load(PyObject* o, const char* arg) { return load_str(o, arg); }
};

template <>
struct Arg<std::string> {
    static std::string load(PyObject* o, const char* arg) { return std::string(load_str(o, arg)); }
};

template <>
struct Arg<PyObject*> {
    static PyObject* load(PyObject* o, const char*) { return o; }
};

template <>
struct Arg<nanobind::handle> {
    static nanobind::handle load(PyObject* o, const char*) { return nanobind::handle(o); }
};

template <class T>
struct Arg<std::optional<T>> {
    static std::optional<T> load(PyObject* o, const char* arg) {
        if (o == Py_None) return std::nullopt;
        return Arg<T>::load(o, arg);
    }
};

template <class T>
struct Arg<Opt<T>> {
    static constexpr bool omittable = true;
    static Opt<T> load(PyObject* o, const char* arg) {
        if (!o) return Opt<T>{};
        return Opt<T>{Arg<T>::load(o, arg)};
    }
};

// A sequence argument converted element by element.
template <class T>
std::vector<T> load_elements(PyObject* o, const char* arg) {
    // A sequence that is not a list or tuple is read through a temporary list
    // released before the call: elements must own what they hold.
    static_assert(!std::is_same_v<T, std::string_view> && !std::is_same_v<T, PyObject*> &&
                      !std::is_same_v<T, nanobind::handle>,
                  "elements of a sequence argument must not borrow from it");
    PyObject* seq = load_sequence(o, arg);
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(n));
    try {
        for (Py_ssize_t i = 0; i < n; ++i) out.push_back(Arg<T>::load(PySequence_Fast_GET_ITEM(seq, i), arg));
    } catch (...) {
        Py_DECREF(seq);
        throw;
    }
    Py_DECREF(seq);
    return out;
}

template <class T>
struct Arg<std::vector<T>> {
    static std::vector<T> load(PyObject* o, const char* arg) { return load_elements<T>(o, arg); }
};

// Copies a one-dimensional C-contiguous native-endian float64 numpy.ndarray
// (the exact type, not a subclass) into `out` and returns true; returns false,
// with nothing set, for every other object. Its elements would convert to the
// same doubles one by one, without any error.
bool load_float64_array(PyObject* obj, std::vector<double>& out);

template <>
struct Arg<std::vector<double>> {
    static std::vector<double> load(PyObject* o, const char* arg) {
        std::vector<double> out;
        if (load_float64_array(o, out)) return out;
        return load_elements<double>(o, arg);
    }
};

// A read-only run of doubles for the duration of a call: the buffer of a
// float64 array that load_float64_array would copy, held (so the array can
// be neither resized nor freed meanwhile) and read in place; the values of
// any other sequence, converted as std::vector<double> is.
class Float64View {
public:
    Float64View() noexcept = default;
    explicit Float64View(std::vector<double> owned) noexcept : owned_(std::move(owned)), span_(owned_) {}
    Float64View(Float64View&& other) noexcept;
    Float64View& operator=(Float64View&&) = delete;
    Float64View(const Float64View&) = delete;
    ~Float64View();

    // Takes the buffer of `obj` when it is such an array; false otherwise.
    [[nodiscard]] bool hold(PyObject* obj) noexcept;
    [[nodiscard]] std::span<const double> span() const noexcept { return span_; }
    operator std::span<const double>() const noexcept { return span_; }  // NOLINT: implicit by design

private:
    std::vector<double> owned_;
    Py_buffer view_{};
    bool holds_view_ = false;
    std::span<const double> span_;
};

template <>
struct Arg<Float64View> {
    static Float64View load(PyObject* o, const char* arg) {
        Float64View view;
        if (view.hold(o)) return view;
        return Float64View(load_elements<double>(o, arg));
    }
};

template <class T, class = void>
struct is_omittable : std::false_type {};
template <class T>
struct is_omittable<T, std::void_t<decltype(Arg<T>::omittable)>> : std::true_type {};

// ---- results -------------------------------------------------------------

template <class T, class = void>
struct ToPython;

template <class T>
PyObject* to_python(T&& value) {
    return ToPython<std::remove_cvref_t<T>>::convert(std::forward<T>(value));
}

template <>
struct ToPython<bool> {
    static PyObject* convert(bool v) { return Py_NewRef(v ? Py_True : Py_False); }
};

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct ToPython<I> {
    static PyObject* convert(I v) {
        if constexpr (std::is_signed_v<I>)
            return PyLong_FromLongLong(v);
        else
            return PyLong_FromUnsignedLongLong(v);
    }
};

template <>
struct ToPython<double> {
    static PyObject* convert(double v) { return PyFloat_FromDouble(v); }
};

template <>
struct ToPython<std::string> {
    static PyObject* convert(const std::string& v) {
        return PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size()));
    }
};

template <>
struct ToPython<std::string_view> {
    static PyObject* convert(std::string_view v) {
        return PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size()));
    }
};

template <>
struct ToPython<const char*> {
    static PyObject* convert(const char* v) { return PyUnicode_FromString(v); }
};

// A new reference produced by the binding itself.
template <>
struct ToPython<PyObject*> {
    static PyObject* convert(PyObject* v) { return v; }
};

template <class T>
    requires std::derived_from<T, nanobind::handle>
struct ToPython<T> {
    static PyObject* convert(T v) {
        if constexpr (std::derived_from<T, nanobind::object>)
            return v.release().ptr();
        else
            return Py_XNewRef(v.ptr());
    }
};

template <class T>
struct ToPython<std::optional<T>> {
    template <class U>
    static PyObject* convert(U&& v) {
        if (!v) return Py_NewRef(Py_None);
        return to_python(*std::forward<U>(v));
    }
};

template <class A, class B>
struct ToPython<std::pair<A, B>> {
    static PyObject* convert(const std::pair<A, B>& v) {
        PyObject* first = to_python(static_cast<const A&>(v.first));
        if (!first) throw ErrorAlreadySet{};
        PyObject* second = nullptr;
        try {
            second = to_python(static_cast<const B&>(v.second));
        } catch (...) {
            Py_DECREF(first);
            throw;
        }
        if (!second) {
            Py_DECREF(first);
            throw ErrorAlreadySet{};
        }
        PyObject* tuple = PyTuple_New(2);
        if (!tuple) {
            Py_DECREF(first);
            Py_DECREF(second);
            throw ErrorAlreadySet{};
        }
        PyTuple_SET_ITEM(tuple, 0, first);
        PyTuple_SET_ITEM(tuple, 1, second);
        return tuple;
    }
};

template <class T>
struct ToPython<std::vector<T>> {
    static PyObject* convert(const std::vector<T>& v) {
        PyObject* list = PyList_New(static_cast<Py_ssize_t>(v.size()));
        if (!list) throw ErrorAlreadySet{};
        for (std::size_t i = 0; i < v.size(); ++i) {
            PyObject* item = nullptr;
            try {
                item = to_python(static_cast<const T&>(v[i]));
            } catch (...) {
                Py_DECREF(list);
                throw;
            }
            if (!item) {
                Py_DECREF(list);
                throw ErrorAlreadySet{};
            }
            PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
        }
        return list;
    }
};

}  // namespace orvane::py
