#include "py/optimize/objective_bridge.hpp"

#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/interrupt.hpp"
#include "py/toolkit/convert.hpp"
#include "py/toolkit/errors.hpp"
#include "py/toolkit/python_call.hpp"

namespace nb = nanobind;

namespace orvane::py {

PyObject* call_with_point(PyObject* fn, StagedArray& arrays, std::span<const double> x) {
    // a function written in C (math.fsum) runs no bytecode, where Python
    // would look at a pending Ctrl-C
    poll_interrupt();
    nb::object array = nb::steal(arrays.copy_of(x));
    return call_python(fn, array.ptr());
}

namespace bridge_detail {

[[noreturn]] void value_error(const char* message) { throw_error(PyExc_ValueError, message); }

// A float64 buffer of one or two dimensions (NumPy arrays, memoryviews):
// read in place, without a Python object per element. An object that cannot
// export such a buffer is read another way; an interrupt or a MemoryError
// while asking propagates.
class RealBuffer {
public:
    explicit RealBuffer(PyObject* obj) {
        if (!PyObject_CheckBuffer(obj)) return;
        if (PyObject_GetBuffer(obj, &view_, PyBUF_RECORDS_RO) < 0) {
            if (!pending_error_is_replaceable()) throw ErrorAlreadySet{};
            PyErr_Clear();
            return;
        }
        held_ = true;
        constexpr char native = std::endian::native == std::endian::little ? '<' : '>';
        const char* f = view_.format ? view_.format : "B";
        if (*f == '@' || *f == '=' || *f == native) ++f;
        usable_ = std::strcmp(f, "d") == 0 && view_.itemsize == 8 && view_.ndim >= 0 && view_.ndim <= 2;
    }
    RealBuffer(const RealBuffer&) = delete;
    RealBuffer& operator=(const RealBuffer&) = delete;
    ~RealBuffer() {
        if (held_) PyBuffer_Release(&view_);
    }

    explicit operator bool() const noexcept { return usable_; }
    int ndim() const noexcept { return view_.ndim; }
    std::size_t extent(int d) const noexcept { return static_cast<std::size_t>(view_.shape[d]); }
    double scalar() const noexcept { return load(static_cast<const char*>(view_.buf)); }
    double at(std::size_t i) const noexcept {
        return load(static_cast<const char*>(view_.buf) + static_cast<Py_ssize_t>(i) * view_.strides[0]);
    }
    double at(std::size_t i, std::size_t j) const noexcept {
        return load(static_cast<const char*>(view_.buf) + static_cast<Py_ssize_t>(i) * view_.strides[0] +
                    static_cast<Py_ssize_t>(j) * view_.strides[1]);
    }

private:
    static double load(const char* p) noexcept {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    Py_buffer view_{};
    bool held_ = false;
    bool usable_ = false;
};

// A non-str sequence as a list or tuple (new reference), its items borrowed.
class Items {
public:
    Items(PyObject* obj, const char* label) : seq_(load_sequence(obj, label)) {}
    Items(const Items&) = delete;
    Items& operator=(const Items&) = delete;
    ~Items() { Py_DECREF(seq_); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(PySequence_Fast_GET_SIZE(seq_)); }
    PyObject* operator[](std::size_t i) const noexcept {
        return PySequence_Fast_GET_ITEM(seq_, static_cast<Py_ssize_t>(i));
    }

private:
    PyObject* seq_;
};

// A non-str object with a length; a zero-dimensional array has none and is a
// number, not a sequence. Anything but that TypeError from the object's own
// __len__ propagates.
bool is_sequence(PyObject* obj) {
    if (PyUnicode_Check(obj) || !PySequence_Check(obj)) return false;
    if (PySequence_Size(obj) >= 0) return true;
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw ErrorAlreadySet{};
    PyErr_Clear();
    return false;
}

// Reads a flat sequence of reals: every element is converted (the first
// failure raises), and the values are written to `out` only when the length
// equals out.size(). Returns the length.
std::size_t read_flat(PyObject* obj, const char* label, std::span<double> out) {
    if (RealBuffer buffer{obj}; buffer && buffer.ndim() == 1) {
        const std::size_t len = buffer.extent(0);
        if (len == out.size())
            for (std::size_t i = 0; i < len; ++i) out[i] = buffer.at(i);
        return len;
    }
    Items items(obj, label);
    const std::size_t len = items.size();
    for (std::size_t i = 0; i < len; ++i) {
        const double v = Arg<double>::load(items[i], label);
        if (len == out.size()) out[i] = v;
    }
    return len;
}

// The result of a constraint function: a real is one component; otherwise a
// non-str sequence of reals. Writes the value at `position` to *picked (when
// that position exists) and returns the number of components.
std::size_t read_constraint_values(PyObject* r, std::size_t position, double* picked, std::vector<double>* all) {
    constexpr const char* label = "constraint fun";
    auto keep = [&](std::size_t i, double v) {
        if (i == position && picked) *picked = v;
        if (all) all->push_back(v);
    };
    if (PyFloat_Check(r)) {
        keep(0, PyFloat_AS_DOUBLE(r));
        return 1;
    }
    if (PyUnicode_Check(r)) load_sequence(r, label);  // the string refusal
    std::size_t len = 0;
    if (RealBuffer buffer{r}; buffer && buffer.ndim() <= 1) {
        if (buffer.ndim() == 0) {
            keep(0, buffer.scalar());
            return 1;
        }
        len = buffer.extent(0);
        for (std::size_t i = 0; i < len; ++i) keep(i, buffer.at(i));
    } else {
        if (!is_sequence(r)) {
            const double v = PyFloat_AsDouble(r);
            if (!(v == -1.0 && PyErr_Occurred())) {
                keep(0, v);
                return 1;
            }
            if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw ErrorAlreadySet{};
            PyErr_Clear();  // not a number: the sequence conversion reports it
        }
        Items items(r, label);
        len = items.size();
        for (std::size_t i = 0; i < len; ++i) keep(i, Arg<double>::load(items[i], label));
    }
    if (len == 0) value_error("constraint fun returned an empty vector");
    return len;
}

}  // namespace bridge_detail

std::vector<double> constraint_values(PyObject* result) {
    std::vector<double> values;
    bridge_detail::read_constraint_values(result, 0, nullptr, &values);
    return values;
}

PythonObjective::PythonObjective(std::size_t n, PyObject* fun, PyObject* jac, PyObject* callback,
                                 std::vector<PyConstraint> constraints)
    : arrays_(n), fun_(fun), jac_(jac), callback_(callback), constraints_(std::move(constraints)) {
    for (std::size_t d = 0; d < constraints_.size(); ++d)
        for (std::size_t k = 0; k < constraints_[d].count; ++k) components_.push_back({d, k});
}

double PythonObjective::value(std::span<const double> x) {
    nb::object r = nb::steal(call_with_point(fun_, arrays_, x));
    if (PyFloat_Check(r.ptr())) return PyFloat_AS_DOUBLE(r.ptr());  // float and its subclasses, NumPy's float64
    const double v = PyFloat_AsDouble(r.ptr());
    if (v == -1.0 && PyErr_Occurred()) throw ErrorAlreadySet{};
    return v;
}

bool PythonObjective::gradient(std::span<const double> x, std::span<double> out) {
    if (!jac_) return false;
    nb::object r = nb::steal(call_with_point(jac_, arrays_, x));
    if (bridge_detail::read_flat(r.ptr(), "jac", out) != out.size())
        bridge_detail::value_error("jac returned the wrong gradient length");
    return true;
}

opt::ConstraintKind PythonObjective::constraint_kind(std::size_t i) const noexcept {
    return constraints_[components_[i].constraint].kind;
}

double PythonObjective::constraint(std::size_t i, std::span<const double> x) {
    const Component c = components_[i];
    const PyConstraint& d = constraints_[c.constraint];
    nb::object r = nb::steal(call_with_point(d.fun.ptr(), arrays_, x));
    double value = 0.0;
    if (bridge_detail::read_constraint_values(r.ptr(), c.position, &value, nullptr) != d.count)
        bridge_detail::value_error("constraint fun changed output dimension");
    return value;
}

bool PythonObjective::constraint_jacobian(std::size_t i, std::span<const double> x, std::span<double> out) {
    namespace b = bridge_detail;
    constexpr const char* label = "constraint jac";
    const Component c = components_[i];
    const PyConstraint& d = constraints_[c.constraint];
    if (!d.jac) return false;
    nb::object holder = nb::steal(call_with_point(d.jac.ptr(), arrays_, x));
    PyObject* r = holder.ptr();
    if (PyUnicode_Check(r)) load_sequence(r, label);  // the string refusal
    const std::size_t n = out.size();

    // A two-dimensional result, or one whose first item is itself a sequence,
    // holds rows; anything else is one flat row. Deciding by shape (rather
    // than by whether a flat reading succeeds) keeps an (m, 1) array with one
    // variable a set of rows.
    auto one_row = [&] {
        const std::size_t len = b::read_flat(r, label, out);
        if (d.count != 1) b::value_error("constraint jac must return one row per constraint component");
        if (len != n) b::value_error("constraint jac returned the wrong gradient length");
        return true;
    };
    std::size_t rows = 0;
    bool bad_length = false;
    if (b::RealBuffer buffer{r}; buffer && buffer.ndim() == 2) {
        rows = buffer.extent(0);
        bad_length = buffer.extent(1) != n;
        if (!bad_length && c.position < rows)
            for (std::size_t j = 0; j < n; ++j) out[j] = buffer.at(c.position, j);
    } else if (buffer && buffer.ndim() == 1) {
        return one_row();
    } else {
        b::Items items(r, label);
        const bool nested = items.size() > 0 && b::is_sequence(items[0]);
        if (!nested) return one_row();
        rows = items.size();
        // Every row is converted and its length checked; only row `position` is kept.
        for (std::size_t k = 0; k < rows; ++k)
            if (b::read_flat(items[k], label, k == c.position ? out : std::span<double>{}) != n) bad_length = true;
    }
    if (rows != d.count) b::value_error("constraint jac returned the wrong row count");
    if (bad_length) b::value_error("constraint jac returned the wrong gradient length");
    return true;
}

opt::Flow PythonObjective::callback(const opt::IterationReport& report) {
    if (!callback_) return opt::Flow::Continue;
    PyObject* r = nullptr;
    try {
        r = call_with_point(callback_, arrays_, report.x);
    } catch (const ErrorAlreadySet&) {
        if (!PyErr_ExceptionMatches(PyExc_StopIteration)) throw;
        PyErr_Clear();
        return opt::Flow::Stop;
    }
    Py_DECREF(r);
    return opt::Flow::Continue;
}

}  // namespace orvane::py
