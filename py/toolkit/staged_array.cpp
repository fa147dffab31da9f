#include "py/toolkit/staged_array.hpp"

#include <cstring>

#include "py/toolkit/arrays.hpp"
#include "py/toolkit/errors.hpp"
#include "support/assert.hpp"

namespace orvane::py {

StagedArray::StagedArray(std::size_t length) : length_(length) {
    auto a = fresh_array<double>({length});
    staging_ = std::move(a.array);
    data_ = a.data;
}

PyObject* StagedArray::copy_of(std::span<const double> values) {
    ORV_ASSERT(values.size() == length_, "staged array of length {} given {} values", length_, values.size());
    static PyObject* const copy_name = PyUnicode_InternFromString("copy");  // kept for the process
    if (!copy_name) throw ErrorAlreadySet{};
    if (length_ > 0) std::memcpy(data_, values.data(), length_ * sizeof(double));
    PyObject* args[2] = {nullptr, staging_.ptr()};  // a free slot before self, as the offset flag allows
    PyObject* r = PyObject_VectorcallMethod(copy_name, args + 1, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
    if (!r) throw ErrorAlreadySet{};
    return r;
}

}  // namespace orvane::py
