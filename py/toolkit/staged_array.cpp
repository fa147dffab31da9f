/*
 * Copies values of exactly the declared length into a new array, whose reference release() passes
 * to the caller.
 */
#include "py/toolkit/staged_array.hpp"

#include "py/toolkit/arrays.hpp"
#include "support/assert.hpp"

namespace orvane::py {

PyObject* StagedArray::copy_of(std::span<const double> values) {
    ORV_ASSERT(values.size() == length_, "staged array of length {} given {} values", length_, values.size());
    return fresh_array_copy(values).release().ptr();
}

}  // namespace orvane::py
