#include "py/toolkit/convert.hpp"

#include <bit>
#include <cstring>

#include "py/toolkit/python_call.hpp"
#include "support/format.hpp"
#include "support/huge_pages.hpp"

namespace orvane::py {

namespace convert_detail {

// NumPy's boolean scalar, recognised by name so the toolkit needs no NumPy
// headers ("numpy.bool_" before NumPy 2, "numpy.bool" from NumPy 2 on).
bool is_numpy_bool(PyObject* o) {
    const char* name = Py_TYPE(o)->tp_name;
    return std::strcmp(name, "numpy.bool_") == 0 || std::strcmp(name, "numpy.bool") == 0;
}

// NumPy's complex scalars, by name like its bool ("numpy.complex64",
// "numpy.complex128", "numpy.clongdouble" or "numpy.complex256").
bool is_numpy_complex(PyObject* o) {
    const char* name = Py_TYPE(o)->tp_name;
    return std::strncmp(name, "numpy.complex", 13) == 0 || std::strcmp(name, "numpy.clongdouble") == 0;
}

// Replaces the pending exception by `type` with the argument named, when it
// is the converter's to report (pending_error_is_replaceable); otherwise it
// propagates unchanged.
[[noreturn]] void rethrow_named(PyObject* type, const char* arg) {
    if (!pending_error_is_replaceable()) throw ErrorAlreadySet{};
    PyObject *t, *v, *tb;
    PyErr_Fetch(&t, &v, &tb);
    PyErr_NormalizeException(&t, &v, &tb);
    std::string detail;
    if (v) {
        if (PyObject* s = PyObject_Str(v)) {
            if (const char* c = PyUnicode_AsUTF8(s)) detail = c;
            Py_DECREF(s);
        }
        PyErr_Clear();
    }
    Py_XDECREF(t);
    Py_XDECREF(v);
    Py_XDECREF(tb);
    throw_error(type, fmt("argument '{}': {}", arg, detail));
}

// The result of a conversion slot (nb_index, nb_float), new reference. The
// slot runs the object's own __index__/__float__: whatever that raises
// propagates unchanged; a result of the wrong type is the converter's finding.
PyObject* slot_result(PyObject* r, PyObject* obj, const char* arg, const char* method, bool (*ok)(PyObject*),
                      const char* expected) {
    if (!r) throw ErrorAlreadySet{};
    if (ok(r)) return r;
    const std::string got = type_name(r);
    Py_DECREF(r);
    throw_error(PyExc_TypeError,
                fmt("argument '{}': {}.{} returned non-{} (type {})", arg, type_name(obj), method, expected, got));
}

// NumPy's array type when `type` is it or derives from it (by name, like
// NumPy's bool scalar), else null.
PyTypeObject* numpy_array_type(PyTypeObject* type) {
    for (; type; type = type->tp_base)
        if (std::strcmp(type->tp_name, "numpy.ndarray") == 0) return type;
    return nullptr;
}

// NumPy refuses to turn an array of one or more dimensions into a number
// with a TypeError that names no argument ("only 0-dimensional arrays can be
// converted to Python scalars"): called with that error pending, this
// replaces it by one naming the argument. Only NumPy's own conversion slot is
// so read; what a subclass's own __float__ or __index__ raises, and every
// other error, is left pending. `zero_dims_named` also names a refusal of a
// 0-dimensional array (NumPy's __index__ runs no Python code; its __float__
// of an object array runs the element's).
void name_refused_array(PyObject* obj, const char* arg, unaryfunc PyNumberMethods::*slot, const char* expected,
                        bool zero_dims_named) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
    PyTypeObject* array = numpy_array_type(Py_TYPE(obj));
    if (!array || !array->tp_as_number || Py_TYPE(obj)->tp_as_number->*slot != array->tp_as_number->*slot) return;
    PyObject *t, *v, *tb;
    PyErr_Fetch(&t, &v, &tb);
    long dims = -1;
    if (PyObject* ndim = PyObject_GetAttrString(obj, "ndim")) {
        dims = PyLong_AsLong(ndim);
        Py_DECREF(ndim);
    }
    if (PyErr_Occurred()) {
        // a subclass's own ndim failed: an interrupt or exit it raised wins
        if (!pending_error_is_replaceable()) {
            Py_XDECREF(t);
            Py_XDECREF(v);
            Py_XDECREF(tb);
            throw ErrorAlreadySet{};
        }
        PyErr_Clear();
        dims = -1;
    }
    if (dims > 0) {
        Py_XDECREF(t);
        Py_XDECREF(v);
        Py_XDECREF(tb);
        throw_error(PyExc_TypeError,
                    fmt("argument '{}': a {}-dimensional array is not accepted as {}", arg, dims, expected));
    }
    PyErr_Restore(t, v, tb);
    if (dims == 0 && zero_dims_named) rethrow_named(PyExc_TypeError, arg);
}

bool is_int(PyObject* o) { return PyLong_Check(o); }
bool is_float(PyObject* o) { return PyFloat_Check(o); }

// A new reference to the int behind obj (int or __index__), or TypeError.
PyObject* as_int(PyObject* obj, const char* arg) {
    if (PyLong_Check(obj)) return Py_NewRef(obj);
    PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
    if (!nb || !nb->nb_index)
        throw_error(PyExc_TypeError,
                    fmt("argument '{}': '{}' object cannot be interpreted as an integer", arg, type_name(obj)));
    check_c_stack();  // __index__ may call back into the package
    PyObject* r = nb->nb_index(obj);
    if (!r) name_refused_array(obj, arg, &PyNumberMethods::nb_index, "an integer", true);
    return slot_result(r, obj, arg, "__index__", &is_int, "int");
}

// An int as a double; one beyond the double range is an OverflowError.
double int_to_real(PyObject* i, const char* arg) {
    const double v = PyLong_AsDouble(i);
    if (v == -1.0 && PyErr_Occurred()) rethrow_named(PyExc_OverflowError, arg);
    return v;
}

}  // namespace convert_detail

std::string type_name(PyObject* obj) {
    const char* name = Py_TYPE(obj)->tp_name;
    if (const char* dot = std::strrchr(name, '.')) return dot + 1;
    return name;
}

void throw_not_instance(const char* arg, PyObject* obj, const char* expected) {
    throw_error(PyExc_TypeError,
                fmt("argument '{}': '{}' object is not an instance of '{}'", arg, type_name(obj), expected));
}

long long load_signed(PyObject* obj, const char* arg, long long min, long long max) {
    PyObject* i = convert_detail::as_int(obj, arg);
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(i, &overflow);
    Py_DECREF(i);
    if (v == -1 && PyErr_Occurred()) convert_detail::rethrow_named(PyExc_TypeError, arg);
    if (overflow != 0 || v < min || v > max)
        throw_error(PyExc_OverflowError,
                    fmt("argument '{}': int out of range for a {}-bit signed integer", arg,
                        max == 127 ? 8 : max == 32767 ? 16 : max == 2147483647 ? 32 : 64));
    return v;
}

unsigned long long load_unsigned(PyObject* obj, const char* arg, unsigned long long max) {
    PyObject* i = convert_detail::as_int(obj, arg);
    int overflow = 0;
    const long long s = PyLong_AsLongLongAndOverflow(i, &overflow);
    if (s == -1 && !overflow && PyErr_Occurred()) {
        Py_DECREF(i);
        convert_detail::rethrow_named(PyExc_TypeError, arg);
    }
    if (overflow < 0 || (overflow == 0 && s < 0)) {
        Py_DECREF(i);
        throw_error(PyExc_OverflowError, fmt("argument '{}': can't convert negative int to unsigned", arg));
    }
    unsigned long long v = static_cast<unsigned long long>(s);
    if (overflow > 0) {
        v = PyLong_AsUnsignedLongLong(i);
        if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
            PyErr_Clear();
            overflow = 2;
        }
    }
    Py_DECREF(i);
    if (overflow == 2 || v > max)
        throw_error(PyExc_OverflowError, fmt("argument '{}': int out of range for a {}-bit unsigned integer", arg,
                                             max == 255 ? 8 : max == 65535 ? 16 : max == 4294967295u ? 32 : 64));
    return v;
}

double load_real(PyObject* obj, const char* arg) {
    namespace d = convert_detail;
    // The float protocol as float() applies it: __float__, else __index__.
    if (PyFloat_Check(obj)) return PyFloat_AS_DOUBLE(obj);
    if (PyLong_Check(obj)) return d::int_to_real(obj, arg);
    // NumPy's complex scalars (the elements of a complex array) convert
    // through __float__ by dropping the imaginary part: refused like complex.
    if (PyComplex_Check(obj) || d::is_numpy_complex(obj))
        throw_error(PyExc_TypeError, fmt("argument '{}': must be real number, not {}", arg, type_name(obj)));
    PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
    if (nb && (nb->nb_float || nb->nb_index)) check_c_stack();  // they may call back into the package
    if (nb && nb->nb_float) {
        PyObject* r = nb->nb_float(obj);
        if (!r) d::name_refused_array(obj, arg, &PyNumberMethods::nb_float, "a number", false);
        PyObject* f = d::slot_result(r, obj, arg, "__float__", &d::is_float, "float");
        const double v = PyFloat_AS_DOUBLE(f);
        Py_DECREF(f);
        return v;
    }
    if (nb && nb->nb_index) {
        PyObject* i = d::slot_result(nb->nb_index(obj), obj, arg, "__index__", &d::is_int, "int");
        try {
            const double v = d::int_to_real(i, arg);
            Py_DECREF(i);
            return v;
        } catch (...) {
            Py_DECREF(i);
            throw;
        }
    }
    throw_error(PyExc_TypeError, fmt("argument '{}': must be real number, not {}", arg, type_name(obj)));
}

bool load_bool(PyObject* obj, const char* arg) {
    if (PyBool_Check(obj)) return obj == Py_True;
    if (!convert_detail::is_numpy_bool(obj)) throw_not_instance(arg, obj, "bool");
    const int v = PyObject_IsTrue(obj);
    if (v < 0) convert_detail::rethrow_named(PyExc_TypeError, arg);
    return v != 0;
}

std::string_view load_str(PyObject* obj, const char* arg) {
    if (!PyUnicode_Check(obj)) throw_not_instance(arg, obj, "str");
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(obj, &size);
    if (!data) convert_detail::rethrow_named(PyExc_TypeError, arg);
    return {data, static_cast<std::size_t>(size)};
}

long numpy_array_dimensions(PyObject* obj) {
    if (std::strcmp(Py_TYPE(obj)->tp_name, "numpy.ndarray") != 0) return -1;
    PyObject* ndim = PyObject_GetAttrString(obj, "ndim");
    if (!ndim) throw ErrorAlreadySet{};
    const long dims = PyLong_AsLong(ndim);
    Py_DECREF(ndim);
    if (dims == -1 && PyErr_Occurred()) throw ErrorAlreadySet{};
    return dims;
}

PyObject* load_sequence(PyObject* obj, const char* arg) {
    if (PyUnicode_Check(obj))
        throw_error(PyExc_TypeError, fmt("argument '{}': a str is not accepted as a sequence", arg));
    // bytes are text too, not a sequence of numbers
    if (PyBytes_Check(obj) || PyByteArray_Check(obj))
        throw_error(PyExc_TypeError, fmt("argument '{}': a {} is not accepted as a sequence", arg, type_name(obj)));
    if (!PySequence_Check(obj))
        throw_error(PyExc_TypeError, fmt("argument '{}': '{}' object is not a sequence", arg, type_name(obj)));
    // NumPy refuses to iterate a 0-dimensional array with a TypeError that
    // names no argument; only its own array type is so read (a subclass's
    // __iter__ or ndim may run Python code).
    if (numpy_array_dimensions(obj) == 0)
        throw_error(PyExc_TypeError, fmt("argument '{}': a 0-dimensional array is not accepted as a sequence", arg));
    // A list is read from a tuple snapshot: converting one item may run Python
    // code (__float__, __index__) that changes the list, which would leave the
    // caller's borrowed items and length dangling.
    if (PyList_Check(obj)) {
        PyObject* snapshot = PyList_AsTuple(obj);
        if (!snapshot) throw ErrorAlreadySet{};
        return snapshot;
    }
    // Reading any other sequence may run its own __len__, __iter__ or
    // __getitem__ (which may call back into the package): what they raise
    // reaches the caller unchanged.
    if (!PyTuple_Check(obj)) check_c_stack();
    if (PyTuple_Check(obj)) {
        Py_INCREF(obj);
        return obj;
    }
    // A fresh private list (PySequence_Fast would replace a TypeError raised
    // by the object's own __iter__ with its own message).
    PyObject* seq = PySequence_List(obj);
    if (!seq) throw ErrorAlreadySet{};
    return seq;
}

namespace convert_detail {

// A one-dimensional C-contiguous native-endian float64 buffer of an exact
// numpy.ndarray, taken into `view`; false, with nothing held or set, for
// every other object.
bool float64_buffer(PyObject* obj, Py_buffer& view) {
    // By exact type name, like NumPy's bool scalar: the toolkit needs no
    // NumPy headers, and a subclass may convert its elements differently.
    if (std::strcmp(Py_TYPE(obj)->tp_name, "numpy.ndarray") != 0) return false;
    if (PyObject_GetBuffer(obj, &view, PyBUF_RECORDS_RO) != 0) {
        PyErr_Clear();
        return false;
    }
    const char* f = view.format ? view.format : "B";
    const bool native_double = std::strcmp(f, "d") == 0 || std::strcmp(f, "@d") == 0 || std::strcmp(f, "=d") == 0 ||
                               (std::endian::native == std::endian::little && std::strcmp(f, "<d") == 0);
    const bool usable = native_double && view.ndim == 1 && view.itemsize == sizeof(double) &&
                        (view.shape[0] <= 1 || view.strides[0] == static_cast<Py_ssize_t>(sizeof(double)));
    if (!usable) PyBuffer_Release(&view);
    return usable;
}

}  // namespace convert_detail

Float64View::Float64View(Float64View&& other) noexcept
    : owned_(std::move(other.owned_)), view_(other.view_), holds_view_(other.holds_view_) {
    span_ = holds_view_ ? other.span_ : std::span<const double>(owned_);
    other.holds_view_ = false;
    other.view_ = Py_buffer{};
    other.span_ = {};
}

Float64View::~Float64View() {
    if (holds_view_) PyBuffer_Release(&view_);
}

bool Float64View::hold(PyObject* obj) noexcept {
    if (holds_view_ || !convert_detail::float64_buffer(obj, view_)) return false;
    holds_view_ = true;
    span_ = std::span<const double>(static_cast<const double*>(view_.buf), static_cast<std::size_t>(view_.shape[0]));
    return true;
}

bool load_float64_array(PyObject* obj, std::vector<double>& out) {
    Py_buffer view;
    if (!convert_detail::float64_buffer(obj, view)) return false;
    try {
        const auto* first = static_cast<const double*>(view.buf);
        out.reserve(static_cast<std::size_t>(view.shape[0]));
        advise_huge_pages(out.data(), static_cast<std::size_t>(view.shape[0]) * sizeof(double));
        out.assign(first, first + view.shape[0]);
    } catch (...) {
        PyBuffer_Release(&view);
        throw;
    }
    PyBuffer_Release(&view);
    return true;
}

}  // namespace orvane::py
