// The sequence statistics functions of the submodule `statistics`.
#include <cstdint>
#include <vector>

#include "core/math/statistics/sequence_statistics.hpp"
#include "py/statistics/sample_rows.hpp"
#include "py/statistics/statistics_functions.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace sequence_statistics_binding {

constexpr const char* SEQUENCE_MEAN_DOC = R"doc(sequence_mean(samples, *, weights=None)
--

Weighted component means of rectangular row samples.)doc";

// Rows of zero weight still count in n: four rows, one of them weighted zero, are corrected by 4/3
// and not by 3/2.
constexpr const char* SEQUENCE_VARIANCE_DOC = R"doc(sequence_variance(samples, *, weights=None)
--

Component variances with row-count correction n/(n-1), including zero-weight rows.)doc";

constexpr const char* SEQUENCE_STANDARD_DEVIATION_DOC = R"doc(sequence_standard_deviation(samples, *, weights=None)
--

Square roots of the count-corrected component variances.)doc";

constexpr const char* SEQUENCE_ERROR_ESTIMATE_DOC = R"doc(sequence_error_estimate(samples, *, weights=None)
--

Component standard errors using the total row count, including zero-weight rows.)doc";

// Weights do not filter rows here: a row of weight zero can still supply the minimum, and likewise
// the maximum below.
constexpr const char* SEQUENCE_MINIMUM_DOC = R"doc(sequence_minimum(samples, *, weights=None)
--

Component minima over all rows, including zero-weight rows.)doc";

constexpr const char* SEQUENCE_MAXIMUM_DOC = R"doc(sequence_maximum(samples, *, weights=None)
--

Component maxima over all rows, including zero-weight rows.)doc";

constexpr const char* COVARIANCE_MATRIX_DOC = R"doc(covariance_matrix(samples, *, weights=None)
--

Symmetric weighted covariance matrix with row-count correction n/(n-1).)doc";

// A constant component has zero deviation, so the usual quotient would be 0/0. These fixed values
// stand in for it: 1 for a pair of constants, 0 when just one of the two is constant.
constexpr const char* CORRELATION_MATRIX_DOC = R"doc(correlation_matrix(samples, *, weights=None)
--

Correlations with unit diagonal, both constant components one, exactly one constant zero.)doc";

// The shape is checked before the rows are copied into one block.
std::vector<double> evaluate(const SampleRows& samples, const WeightsArg& weights, SequenceStatistic statistic) {
    // The core takes the statistic as a plain byte, and both the shape check and the evaluation
    // must receive the same one.
    const auto selector = static_cast<std::uint8_t>(statistic);
    const std::size_t dimension = sample_dimension(samples);
    // An empty sample list arrives here as 0 by 0, because sample_dimension gives 0 without rows.
    // The order matters for size as well: rectangular_block reserves rows times dimension values.
    validate_sequence_shape(samples.size(), dimension, selector);
    const std::vector<double> block = rectangular_block(samples, dimension);
    // A flat block carries no shape of its own, since six values could be 2 by 3 or 3 by 2, so the
    // row count and dimension go along with it.
    return evaluate_sequence_batch(block, samples.size(), dimension, weights_view(weights), selector);
}

// For statistics whose flat result is already what Python should get, one list of numbers.
template <SequenceStatistic S>
std::vector<double> component_statistic(SampleRows samples, WeightsArg weights) {
    return evaluate(samples, weights, S);
}

// For statistics whose flat result is a d by d matrix in row-major order, which is cut back into
// rows for Python.
template <SequenceStatistic S>
std::vector<std::vector<double>> matrix_statistic(SampleRows samples, WeightsArg weights) {
    const std::vector<double> flat = evaluate(samples, weights, S);
    // The first row's length speaks for all of them by now, since evaluate raises on a row of
    // another length.
    const std::size_t d = sample_dimension(samples);
    std::vector<std::vector<double>> out(d);
    // Row i is the half-open range from i * d to (i + 1) * d: with d = 3, row 1 takes positions 3,
    // 4 and 5. The casts are there because iterator offsets are signed.
    for (std::size_t i = 0; i < d; ++i)
        out[i].assign(flat.begin() + static_cast<std::ptrdiff_t>(i * d),
                      flat.begin() + static_cast<std::ptrdiff_t>((i + 1) * d));
    return out;
}

// Each binding namespace keeps its own MODULE, so the using directives belong inside the entry
// functions.
constexpr const char* MODULE = "orvane.statistics";

}  // namespace sequence_statistics_binding

// The statistic is fixed at compile time by the template argument; the entry only pairs that
// instance with its docstring.
PyObject* sequence_mean_entry(PyObject*) {
    using namespace sequence_statistics_binding;
    return function_entry<&component_statistic<SequenceStatistic::Mean>>(SEQUENCE_MEAN_DOC, MODULE);
}

PyObject* sequence_variance_entry(PyObject*) {
    using namespace sequence_statistics_binding;
    return function_entry<&component_statistic<SequenceStatistic::Variance>>(SEQUENCE_VARIANCE_DOC, MODULE);
}

PyObject* sequence_standard_deviation_entry(PyObject*) {
    using namespace sequence_statistics_binding;
    return function_entry<&component_statistic<SequenceStatistic::StandardDeviation>>(SEQUENCE_STANDARD_DEVIATION_DOC, MODULE);
}

PyObject* sequence_error_estimate_entry(PyObject*) {
    using namespace sequence_statistics_binding;
    return function_entry<&component_statistic<SequenceStatistic::ErrorEstimate>>(SEQUENCE_ERROR_ESTIMATE_DOC, MODULE);
}

PyObject* sequence_minimum_entry(PyObject*) {
    using namespace sequence_statistics_binding;
    return function_entry<&component_statistic<SequenceStatistic::Minimum>>(SEQUENCE_MINIMUM_DOC, MODULE);
}

PyObject* sequence_maximum_entry(PyObject*) {
    using namespace sequence_statistics_binding;
    return function_entry<&component_statistic<SequenceStatistic::Maximum>>(SEQUENCE_MAXIMUM_DOC, MODULE);
}

// This and the correlation entry use matrix_statistic. Through component_statistic they would
// compile as well, but Python would receive one flat list of d * d numbers.
PyObject* covariance_matrix_entry(PyObject*) {
    using namespace sequence_statistics_binding;
    return function_entry<&matrix_statistic<SequenceStatistic::Covariance>>(COVARIANCE_MATRIX_DOC, MODULE);
}

PyObject* correlation_matrix_entry(PyObject*) {
    using namespace sequence_statistics_binding;
    return function_entry<&matrix_statistic<SequenceStatistic::Correlation>>(CORRELATION_MATRIX_DOC, MODULE);
}

}  // namespace orvane::py
