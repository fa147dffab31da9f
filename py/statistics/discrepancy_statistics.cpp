// The star L2 discrepancy function of the submodule `statistics`.
#include <vector>

#include "core/math/statistics/discrepancy_statistics.hpp"
#include "py/statistics/sample_rows.hpp"
#include "py/statistics/statistics_functions.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace discrepancy_statistics_binding {

// The work bound matters because the check runs before the rows are copied into one block, though
// after Python's sequences were converted.
constexpr const char* DISCREPANCY_DOC = R"doc(discrepancy(samples, *, weights=None)
--

Star L2 discrepancy of rectangular samples in the closed unit cube.

Only omitted weights or exact unit weights are supported. Shape and work
bounds are checked before flattening; Python argument extraction occurs
first.)doc";

// The order keeps the cost down: the dimension is found first, the shape is validated next, and
// only then is the flat block allocated. Three rows of two values become one block of 6, passed on
// with both sizes since the block alone does not show them.
double discrepancy(SampleRows samples, WeightsArg weights) {
    const std::size_t dimension = sample_dimension(samples);
    validate_discrepancy_shape(samples.size(), dimension);
    const std::vector<double> block = rectangular_block(samples, dimension);
    return evaluate_discrepancy_batch(block, samples.size(), dimension, weights_view(weights));
}

}  // namespace discrepancy_statistics_binding

PyObject* discrepancy_entry(PyObject*) {
    namespace b = discrepancy_statistics_binding;
    return function_entry<&b::discrepancy>(b::DISCREPANCY_DOC, "orvane.statistics");
}

}  // namespace orvane::py
