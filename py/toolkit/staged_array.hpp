// Fresh float64 arrays of one length, made cheaply and repeatedly.
//
// For bindings that hand a new array to Python many times in a row (the point
// passed to a user callback on every evaluation): the values are written into
// a private staging array and NumPy copies it, so each fresh array costs one
// NumPy allocation and no other heap work. The arrays given out are ordinary
// owning, writable, C-contiguous float64 arrays; the staging array itself is
// never exposed.
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <cstddef>
#include <span>

namespace orvane::py {

class StagedArray {
public:
    // Throws ErrorAlreadySet on failure.
    explicit StagedArray(std::size_t length);

    std::size_t length() const noexcept { return length_; }
    // A new one-dimensional float64 array holding a copy of `values`
    // (values.size() == length()): a new reference, or throws ErrorAlreadySet.
    PyObject* copy_of(std::span<const double> values);

private:
    nanobind::object staging_;
    double* data_;
    std::size_t length_;
};

}  // namespace orvane::py
