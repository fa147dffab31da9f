// NumPy results: fresh C-contiguous arrays that own their buffer, never views
// of internal state. Every array the package returns is made here.
//
// The arrays are NumPy's own (made through NumPy's C API), so
// flags["OWNDATA"] is True, base is None, and they may be kept, written and
// resized by the caller freely.
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>

namespace orvane::py {

// The element types result arrays come in.
enum class ArrayElement : std::uint8_t { Float64, Float32, Int8, Int16, Int32, Int64, UInt8, UInt16, UInt32, UInt64, Bool };

template <class T>
constexpr ArrayElement array_element_of() {
    if constexpr (std::is_same_v<T, double>) return ArrayElement::Float64;
    else if constexpr (std::is_same_v<T, float>) return ArrayElement::Float32;
    else if constexpr (std::is_same_v<T, bool>) return ArrayElement::Bool;
    else if constexpr (std::is_same_v<T, std::int8_t>) return ArrayElement::Int8;
    else if constexpr (std::is_same_v<T, std::int16_t>) return ArrayElement::Int16;
    else if constexpr (std::is_same_v<T, std::int32_t>) return ArrayElement::Int32;
    else if constexpr (std::is_same_v<T, std::int64_t>) return ArrayElement::Int64;
    else if constexpr (std::is_same_v<T, std::uint8_t>) return ArrayElement::UInt8;
    else if constexpr (std::is_same_v<T, std::uint16_t>) return ArrayElement::UInt16;
    else if constexpr (std::is_same_v<T, std::uint32_t>) return ArrayElement::UInt32;
    else if constexpr (std::is_same_v<T, std::uint64_t>) return ArrayElement::UInt64;
    else static_assert(sizeof(T) == 0, "no NumPy result array of this element type");
}

// A new uninitialised C-contiguous NumPy array of `ndim` dimensions
// (new reference); *data receives its buffer. Throws ErrorAlreadySet.
PyObject* new_result_array(ArrayElement element, int ndim, const std::size_t* shape, void** data);

template <class T>
struct FreshArray {
    nanobind::object array;  // the numpy.ndarray
    T* data;                 // its buffer, C order, for the caller to fill
};

// A new uninitialised NumPy array of the given shape (float64, uint32, int8, ...).
template <class T>
FreshArray<T> fresh_array(std::initializer_list<std::size_t> shape) {
    void* data = nullptr;
    PyObject* a = new_result_array(array_element_of<T>(), static_cast<int>(shape.size()), shape.begin(), &data);
    return {nanobind::steal(a), static_cast<T*>(data)};
}

// A new one-dimensional NumPy array holding a copy of `values`.
template <class T>
nanobind::object fresh_array_copy(std::span<const T> values) {
    auto a = fresh_array<T>({values.size()});
    if (!values.empty()) std::memcpy(a.data, values.data(), values.size_bytes());
    return std::move(a.array);
}

}  // namespace orvane::py
