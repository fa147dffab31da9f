/*
 * Gives Python a running weighted mean and its convergence table in two forms, a stateful class
 * and a one-shot function. The class methods forward to one core accumulator held inside the
 * Python object, so additions, queries and resets act on the same state. The one-shot function
 * passes its whole batch to a separate core evaluator and keeps nothing. Both turn their rows into
 * a Python list through the same converter. The checks on samples and weights are left to the
 * core, so the bindings only convert arguments and results.
 */
#include "py/statistics/convergence_statistics.hpp"

#include <cstddef>
#include <vector>

#include "py/statistics/statistics_functions.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace convergence_statistics_binding {

// For example, after the values 1, 2, 3, 4, 5 with unit weights the table has the rows (1, 1.0)
// and (3, 2.0), while mean() is 3.0 over all five. Two more observations bring the row for 7.
constexpr const char* CLASS_DOC = R"doc(ConvergenceStatistics()
--

The running weighted mean of an ordered sample stream at 1, 3, 7, 15, ...
samples (2^k - 1): the convergence table of a Monte Carlo estimate.

At most 100,000 observations are accepted in all. Every batch is checked
completely and added atomically: a refused addition changes nothing.
Observations after the last checkpoint count in samples(), weight_sum() and
mean() but have no table row until the next checkpoint is reached.)doc";

constexpr const char* ADD_DOC = R"doc(add($self, value, weight=1.0)
--

Add one weighted observation, as a batch of one.

Args:
    value (float): The observation; must be finite.
    weight (float): Its weight; finite and non-negative.

Raises:
    OrvaneError: as add_batch.)doc";

// The weight rule applies at each new checkpoint, not just to the batch total: on an empty object
// the weights [0.0, 1.0] are refused, because the first sample alone is a checkpoint and has no
// weight.
constexpr const char* ADD_BATCH_DOC = R"doc(add_batch($self, observations, *, weights=None)
--

Add an ordered batch of observations, all or none.

Args:
    observations (Sequence[float]): The observations, in order; an empty
        sequence changes nothing.
    weights (Sequence[float] | None): One weight per observation; None gives
        every observation weight 1.0.

Raises:
    OrvaneError: "convergence sample limit exceeded", "convergence weight
        length mismatch", "nonfinite convergence sample", "invalid
        convergence weight", "convergence weight sum overflow", or "sequence
        total weight must be positive" when a newly reached checkpoint has no
        weight; nothing of the batch is added then.)doc";

constexpr const char* RESET_DOC = R"doc(reset($self)
--

Remove every observation, weight and checkpoint.)doc";

constexpr const char* SAMPLES_DOC = R"doc(samples($self)
--

Return the number of accepted observations.

Returns:
    int: The count, zero-weight observations included.)doc";

constexpr const char* WEIGHT_SUM_DOC = R"doc(weight_sum($self)
--

Return the sum of the accepted weights.

Returns:
    float: The total weight.)doc";

constexpr const char* MEAN_DOC = R"doc(mean($self)
--

Return the weighted mean of every accepted observation.

Returns:
    float: The mean, the observations after the last checkpoint included.

Raises:
    OrvaneError: "sequence total weight must be positive" when nothing is
        stored or every weight is 0.)doc";

// The Python name convergence_table is given only in this first line; the C++ function bound to it
// is called table.
constexpr const char* TABLE_DOC = R"doc(convergence_table($self)
--

Return the convergence table.

Returns:
    list[tuple[int, float]]: (n, weighted mean of the first n observations)
        for n = 1, 3, 7, 15, ... up to the number of observations; a new
        list on every call.)doc";

// The module-level function has the same Python name as the method above but no $self, as it works
// on its arguments alone.
constexpr const char* FUNCTION_DOC = R"doc(convergence_table(observations, *, weights=None)
--

Return the convergence table of an ordered batch of observations.

The weighted mean of the first n observations for n = 1, 3, 7, 15, ...
(2^k - 1) up to the number of observations, at most 100,000. Nothing is
kept between calls.

Args:
    observations (Sequence[float]): The observations, in order.
    weights (Sequence[float] | None): One weight per observation; None gives
        every observation weight 1.0.

Returns:
    list[tuple[int, float]]: The (n, mean) rows in increasing n.

Raises:
    OrvaneError: "convergence sample limit exceeded", "convergence weight
        length mismatch", "nonfinite convergence sample", "invalid
        convergence weight", "convergence weight sum overflow", or "sequence
        total weight must be positive" when a checkpoint has no weight.)doc";

// A new list of (int, float) tuples.
PyObject* table_to_python(const std::vector<ConvergenceRow>& table) {
    // The list owns its reference while it is filled, so an exception from an append frees it
    // along with the rows added so far.
    nanobind::list out;
    for (const ConvergenceRow& row : table)
        out.append(nanobind::make_tuple(nanobind::int_(row.samples), nanobind::float_(row.mean)));
    // Hands the reference to the caller. Returning ptr() without release would let the destructor
    // drop it and leave the caller a dangling pointer.
    return out.release().ptr();
}

// A plain function is needed because init takes a function pointer as its template argument, and
// C++ gives no way to take a constructor's address.
PyConvergenceStatistics convergence_statistics_new() { return PyConvergenceStatistics{}; }

// The weight is read only if one was given, else 1.0 is used. After add(2.0) and add(4.0, 3.0) the
// weight sum is 4 and the mean (2 + 12) / 4 = 3.5.
void add(PyConvergenceStatistics& self, double value, Opt<double> weight) {
    self.inner.add_weighted(value, weight ? *weight : 1.0);
}

// The observations are converted into a vector of this call before the accumulator is touched, so
// a sequence that fails to convert leaves it as it was.
void add_batch(PyConvergenceStatistics& self, std::vector<double> observations, WeightsArg weights) {
    self.inner.add_batch(observations, weights_view(weights));
}

void reset(PyConvergenceStatistics& self) { self.inner.reset(); }
std::size_t samples(const PyConvergenceStatistics& self) { return self.inner.samples(); }
double weight_sum(const PyConvergenceStatistics& self) { return self.inner.weight_sum(); }
double mean(const PyConvergenceStatistics& self) { return self.inner.mean(); }
// The list is built anew from the stored rows, so a caller who edits it does not alter the
// accumulator.
PyObject* table(const PyConvergenceStatistics& self) { return table_to_python(self.inner.table()); }

// Takes no accumulator object, so it neither reads nor changes what any ConvergenceStatistics
// instance holds.
PyObject* convergence_table(std::vector<double> observations, WeightsArg weights) {
    return table_to_python(evaluate_convergence_batch(observations, weights_view(weights)));
}

}  // namespace convergence_statistics_binding

PyTypeObject* PyConvergenceStatistics::create_type() {
    namespace b = convergence_statistics_binding;
    // Passed for the three methods that change the accumulator and take a non-const self. The
    // readers take a const self and keep the builder's default, so a new method that changes state
    // needs X as well.
    constexpr Borrow X = Borrow::Exclusive;
    return ClassBuilder<PyConvergenceStatistics>(b::CLASS_DOC)
        .init<&b::convergence_statistics_new>()
        .method<&b::add, X>(b::ADD_DOC)
        .method<&b::add_batch, X>(b::ADD_BATCH_DOC)
        .method<&b::reset, X>(b::RESET_DOC)
        .method<&b::samples>(b::SAMPLES_DOC)
        .method<&b::weight_sum>(b::WEIGHT_SUM_DOC)
        .method<&b::mean>(b::MEAN_DOC)
        .method<&b::table>(b::TABLE_DOC)
        .create();
}

PyObject* convergence_table_entry(PyObject*) {
    namespace b = convergence_statistics_binding;
    return function_entry<&b::convergence_table>(b::FUNCTION_DOC, "orvane.statistics");
}

}  // namespace orvane::py
