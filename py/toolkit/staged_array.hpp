// Fresh float64 arrays of one length, made cheaply and repeatedly.
//
// For bindings that hand a new array to Python many times in a row (the point
// passed to a user callback on every evaluation): each array is a new owning,
// writable, C-contiguous float64 array holding a copy of the values, made at
// one NumPy allocation and no other heap work (arrays.hpp).
#pragma once

#include <Python.h>

#include <cstddef>
#include <span>

namespace orvane::py {

class StagedArray {
public:
    explicit StagedArray(std::size_t length) noexcept : length_(length) {}

    std::size_t length() const noexcept { return length_; }
    // A new one-dimensional float64 array holding a copy of `values`
    // (values.size() == length()): a new reference, or throws ErrorAlreadySet.
    PyObject* copy_of(std::span<const double> values);

private:
    std::size_t length_;
};

}  // namespace orvane::py
