/*
 * Allocates NumPy arrays for results and hands back both the array and its raw buffer, which the
 * caller must fill because the memory starts uninitialised. A request has its rank checked, then
 * NumPy's function table loaded, its shape converted and its element kind mapped to a NumPy type
 * number before the allocation. Failures leave as C++ exceptions.
 */
#include "py/toolkit/arrays.hpp"

// Only this file uses NumPy's C API; its function table is private to it.
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include "py/toolkit/errors.hpp"

namespace orvane::py {

namespace arrays_detail {

constexpr int MAX_DIMS = 8;

// Imports NumPy's C API on first use (results need NumPy loaded anyway).
void require_numpy() {
    // The PyArray_ calls go through this pointer, which stays null until the import fills it.
    if (PyArray_API) [[likely]]
        return;
    if (_import_array() < 0) throw ErrorAlreadySet{};
}

int type_number(ArrayElement element) {
    switch (element) {
        case ArrayElement::Float64: return NPY_FLOAT64;
        case ArrayElement::Float32: return NPY_FLOAT32;
        case ArrayElement::Int8: return NPY_INT8;
        case ArrayElement::Int16: return NPY_INT16;
        case ArrayElement::Int32: return NPY_INT32;
        case ArrayElement::Int64: return NPY_INT64;
        case ArrayElement::UInt8: return NPY_UINT8;
        case ArrayElement::UInt16: return NPY_UINT16;
        case ArrayElement::UInt32: return NPY_UINT32;
        case ArrayElement::UInt64: return NPY_UINT64;
        case ArrayElement::Bool: return NPY_BOOL;
    }
    return NPY_NOTYPE;
}

}  // namespace arrays_detail

PyObject* new_result_array(ArrayElement element, int ndim, const std::size_t* shape, void** data) {
    namespace d = arrays_detail;
    if (ndim < 0 || ndim > d::MAX_DIMS) throw_error(PyExc_ValueError, "too many dimensions for a result array");
    d::require_numpy();
    // Fixed stack storage, which the rank check above keeps within bounds; rank 0 leaves it unused
    // and gives a one-element array.
    npy_intp dims[d::MAX_DIMS];
    for (int i = 0; i < ndim; ++i) {
        // Compared while still unsigned, since a larger extent would turn negative in the signed
        // npy_intp.
        if (shape[i] > static_cast<std::size_t>(NPY_MAX_INTP)) throw_error(PyExc_MemoryError, "result array too large");
        dims[i] = static_cast<npy_intp>(shape[i]);
    }
    PyObject* a = PyArray_SimpleNew(ndim, dims, d::type_number(element));
    if (!a) throw ErrorAlreadySet{};
    *data = PyArray_DATA(reinterpret_cast<PyArrayObject*>(a));
    // The caller owns this new reference, and the data pointer is valid only while the array
    // lives.
    return a;
}

}  // namespace orvane::py
