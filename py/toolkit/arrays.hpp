// NumPy results: fresh C-contiguous arrays that own their buffer, never views
// of internal state.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "support/huge_pages.hpp"

namespace orvane::py {

template <class T>
struct FreshArray {
    nanobind::object array;  // the numpy.ndarray
    T* data;                 // its buffer, C order, for the caller to fill
};

// A NumPy array of the given shape over `buffer` (from new T[]), which it
// takes over: the array frees it, also when this call fails.
template <class T>
FreshArray<T> adopt_array(T* buffer, std::initializer_list<std::size_t> shape) {
    namespace nb = nanobind;
    nb::capsule owner(buffer, [](void* p) noexcept { delete[] static_cast<T*>(p); });
    nb::ndarray<nb::numpy, T, nb::c_contig> view(buffer, shape.size(), shape.begin(), owner);
    return {nb::cast(view, nb::rv_policy::reference), buffer};
}

// A new uninitialised NumPy array of the given shape (float64, uint32, int8, ...).
template <class T>
FreshArray<T> fresh_array(std::initializer_list<std::size_t> shape) {
    std::size_t count = 1;
    for (std::size_t n : shape) count *= n;
    T* buffer = new T[count > 0 ? count : 1];
    advise_huge_pages(buffer, count * sizeof(T));  // as NumPy does for its own large arrays
    return adopt_array<T>(buffer, shape);
}

}  // namespace orvane::py
