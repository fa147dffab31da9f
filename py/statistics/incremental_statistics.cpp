/*
 * Binds a fixed-size accumulator of weighted moments to Python. Additions are applied to a copy of
 * the state, which replaces the original after the inputs and the resulting sums have passed their
 * checks, so a refused call leaves the old state in place. Queries read the running sums and send
 * floating-point results through checked. No query reorders or writes anything, so exclusive
 * access is kept for the additions and reset.
 */
#include "py/statistics/incremental_statistics.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/error.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace incremental_statistics_binding {

constexpr const char* CLASS_DOC = R"doc(IncrementalStatistics()
--

Weighted streaming moments in fixed memory.

Keeps running sums instead of observations: the count, the total weight,
the weighted mean and central moments up to the fourth, the extremes, and
the count, weight and second moment of the strictly negative observations.
Zero-weight observations count in the counts and the extremes but not in
the weighted moments.

An addition whose inputs are not finite, or that would leave a running sum
non-finite, is refused and leaves the accumulator unchanged. Failures are
OrvaneError with a located message.)doc";

constexpr const char* ADD_DOC = R"doc(add($self, value, weight=1.0)
--

Add one weighted observation.

Args:
    value (float): The observation; must be finite.
    weight (float): Its weight; finite and non-negative.

Raises:
    OrvaneError: "statistics values and nonnegative weights must be finite",
        or "statistics accumulator state is nonfinite" when the addition
        would overflow a running sum; the accumulator is unchanged then.)doc";

constexpr const char* ADD_BATCH_DOC = R"doc(add_batch($self, values, *, weights=None)
--

Add a sequence of observations, all or none.

Args:
    values (Sequence[float]): The observations, in order; must not be empty.
    weights (Sequence[float] | None): One weight per observation; None gives
        every observation weight 1.0.

Raises:
    OrvaneError: "statistics batch must not be empty", "observation and
        weight lengths differ", "statistics values and nonnegative weights
        must be finite", or "statistics accumulator state is nonfinite";
        nothing of the batch is added then.)doc";

constexpr const char* RESET_DOC = R"doc(reset($self)
--

Return to the state of a new accumulator.)doc";

constexpr const char* SAMPLES_DOC = R"doc(samples($self)
--

Return the number of observations.

Returns:
    int: The count, zero-weight observations included.)doc";

constexpr const char* DOWNSIDE_SAMPLES_DOC = R"doc(downside_samples($self)
--

Return the number of strictly negative observations.

Returns:
    int: The count, zero-weight observations included.)doc";

constexpr const char* WEIGHT_SUM_DOC = R"doc(weight_sum($self)
--

Return the sum of all weights.

Returns:
    float: The total weight.

Raises:
    OrvaneError: "statistics result is nonfinite".)doc";

constexpr const char* DOWNSIDE_WEIGHT_SUM_DOC = R"doc(downside_weight_sum($self)
--

Return the sum of the weights of the strictly negative observations.

Returns:
    float: The downside weight.

Raises:
    OrvaneError: "statistics result is nonfinite".)doc";

constexpr const char* MIN_DOC = R"doc(min($self)
--

Return the lowest observation, zero-weight ones included.

Returns:
    float: The minimum.

Raises:
    OrvaneError: "empty sample set".)doc";

constexpr const char* MAX_DOC = R"doc(max($self)
--

Return the highest observation, zero-weight ones included.

Returns:
    float: The maximum.

Raises:
    OrvaneError: "empty sample set".)doc";

constexpr const char* MEAN_DOC = R"doc(mean($self)
--

Return the weighted arithmetic mean.

Returns:
    float: The mean.

Raises:
    OrvaneError: "sample weight is 0: insufficient", or "statistics result
        is nonfinite".)doc";

constexpr const char* VARIANCE_DOC = R"doc(variance($self)
--

Return the weighted variance corrected by the observation count N/(N - 1).

Returns:
    float: The variance.

Raises:
    OrvaneError: "sample weight is 0: insufficient", "sample number <= 1:
        insufficient", or "statistics result is nonfinite".)doc";

constexpr const char* STANDARD_DEVIATION_DOC = R"doc(standard_deviation($self)
--

Return the square root of variance().

Returns:
    float: The standard deviation.

Raises:
    OrvaneError: "sample weight is 0: insufficient", "sample number <= 1:
        insufficient", or "statistics result is nonfinite".)doc";

constexpr const char* ERROR_ESTIMATE_DOC = R"doc(error_estimate($self)
--

Return the standard error of the mean, the square root of variance() / N.

Returns:
    float: The error estimate.

Raises:
    OrvaneError: "sample weight is 0: insufficient", "sample number <= 1:
        insufficient", or "statistics result is nonfinite".)doc";

constexpr const char* SKEWNESS_DOC = R"doc(skewness($self)
--

Return the bias-corrected weighted skewness.

Returns:
    float: The skewness.

Raises:
    OrvaneError: "sample number <= 2: insufficient", or "statistics result
        is nonfinite" (as when no observation weighs anything).)doc";

constexpr const char* KURTOSIS_DOC = R"doc(kurtosis($self)
--

Return the bias-corrected weighted excess kurtosis.

Returns:
    float: The excess kurtosis.

Raises:
    OrvaneError: "sample number <= 3: insufficient", or "statistics result
        is nonfinite" (as when no observation weighs anything).)doc";

constexpr const char* DOWNSIDE_VARIANCE_DOC = R"doc(downside_variance($self)
--

Return the second moment about 0 of the strictly negative observations,
corrected by their count N/(N - 1).

Returns:
    float: The downside variance.

Raises:
    OrvaneError: "sample weight is 0: insufficient", "sample number <= 1:
        insufficient", or "statistics result is nonfinite".)doc";

constexpr const char* DOWNSIDE_DEVIATION_DOC = R"doc(downside_deviation($self)
--

Return the square root of downside_variance().

Returns:
    float: The downside deviation.

Raises:
    OrvaneError: "sample weight is 0: insufficient", "sample number <= 1:
        insufficient", or "statistics result is nonfinite".)doc";

bool valid_observation(double value, double weight) {
    // An infinite weight passes the >= 0.0 test, so isfinite is needed for it as well. Weight 0 is
    // valid.
    return std::isfinite(value) && std::isfinite(weight) && weight >= 0.0;
}

// The failures this class finds itself are located here, like core errors.
void require_valid(double value, double weight) {
    ORV_REQUIRE(valid_observation(value, weight), "statistics values and nonnegative weights must be finite");
}

void add_checked(IncrementalStatistics& state, double value, double weight) {
    // The check follows the addition because finite inputs can still overflow a sum: after 0, a
    // value of 1e100 needs a fourth moment above 1e398, past the double limit of about 1.8e308.
    // state is already changed when this throws, so callers must pass a copy and discard it on
    // failure.
    state.add_weighted(value, weight);
    ORV_REQUIRE(state.has_finite_state(), "statistics accumulator state is nonfinite");
}

double checked(double result) {
    // NaN and infinity both fail here, for example 0/0 when skewness is asked of observations that
    // weigh nothing. The count accessors skip this because they return integers.
    ORV_REQUIRE(std::isfinite(result), "statistics result is nonfinite");
    return result;
}

PyIncrementalStatistics incremental_statistics_new() { return PyIncrementalStatistics{}; }

void add(PyIncrementalStatistics& self, double value, Opt<double> weight_arg) {
    const double weight = weight_arg ? *weight_arg : 1.0;
    require_valid(value, weight);
    // Copying is cheap because the state has a fixed size however many observations went in. The
    // original is overwritten on the last line, after add_checked has accepted the result.
    IncrementalStatistics next = self.inner;
    add_checked(next, value, weight);
    self.inner = next;
}

void add_batch(PyIncrementalStatistics& self, std::vector<double> values,
               Opt<std::optional<std::vector<double>>> weights_arg) {
    const std::vector<double>* weights = weights_arg.pointer_or_null();
    // Tested first, so an empty batch is refused whatever weights holds. add_batch of
    // GeneralStatistics accepts an empty sequence instead.
    ORV_REQUIRE(!values.empty(), "statistics batch must not be empty");
    // Must precede the loops, which index weights without a bounds check. Null weights stand for
    // 1.0 each.
    ORV_REQUIRE(!weights || weights->size() == values.size(), "observation and weight lengths differ");
    // A full pass over the inputs before the first addition, so an invalid element anywhere is
    // reported in preference to an overflow. With an overflow at index 1 and a NaN at index 2, the
    // message is the one about finite values.
    for (std::size_t i = 0; i < values.size(); ++i) require_valid(values[i], weights ? (*weights)[i] : 1.0);
    IncrementalStatistics next = self.inner;
    // The state is checked after each addition, so the loop stops at the first overflow and next
    // is dropped. Floating-point sums depend on order, so the order of values can affect the last
    // bits of the result.
    for (std::size_t i = 0; i < values.size(); ++i) add_checked(next, values[i], weights ? (*weights)[i] : 1.0);
    // The single write to the accumulator, made when the whole batch has passed.
    self.inner = next;
}

void reset(PyIncrementalStatistics& self) { self.inner.reset(); }

std::uint64_t samples(const PyIncrementalStatistics& self) { return self.inner.samples(); }
std::uint64_t downside_samples(const PyIncrementalStatistics& self) { return self.inner.downside_samples(); }
double weight_sum(const PyIncrementalStatistics& self) { return checked(self.inner.weight_sum()); }
double downside_weight_sum(const PyIncrementalStatistics& self) { return checked(self.inner.downside_weight_sum()); }
double min(const PyIncrementalStatistics& self) { return checked(self.inner.min()); }
double max(const PyIncrementalStatistics& self) { return checked(self.inner.max()); }
double mean(const PyIncrementalStatistics& self) { return checked(self.inner.mean()); }
// For 1, 2, 3, 4 with weight 1 the mean is 2.5, the mean squared deviation 1.25 and the variance
// 1.25 * 4/3, about 1.667. A fifth observation of weight 0 leaves the 1.25 alone but still counts
// in N, so the variance becomes 1.25 * 5/4 = 1.5625.
double variance(const PyIncrementalStatistics& self) { return checked(self.inner.variance()); }
double standard_deviation(const PyIncrementalStatistics& self) { return checked(self.inner.standard_deviation()); }
// For the same four observations this is the root of 1.667 / 4, about 0.645.
double error_estimate(const PyIncrementalStatistics& self) { return checked(self.inner.error_estimate()); }
double skewness(const PyIncrementalStatistics& self) { return checked(self.inner.skewness()); }
double kurtosis(const PyIncrementalStatistics& self) { return checked(self.inner.kurtosis()); }
// N is the count of negative observations alone. For -1, -3 and 4 with weight 1 the second moment
// about 0 is (1 + 9) / 2 = 5 and the factor 2/1, giving 10; the 4 has no part in it.
double downside_variance(const PyIncrementalStatistics& self) { return checked(self.inner.downside_variance()); }
// For the same values this is the root of 10, about 3.162.
double downside_deviation(const PyIncrementalStatistics& self) { return checked(self.inner.downside_deviation()); }

}  // namespace incremental_statistics_binding

PyTypeObject* PyIncrementalStatistics::create_type() {
    namespace b = incremental_statistics_binding;
    // Marks the methods that write inner. The queries take self as const and keep the default
    // access.
    constexpr Borrow X = Borrow::Exclusive;
    // Functions are passed by address as template arguments, so an overload of one of them would
    // be ambiguous here. The docs quote the error messages used above, so change both together.
    return ClassBuilder<PyIncrementalStatistics>(b::CLASS_DOC)
        .init<&b::incremental_statistics_new>()
        .method<&b::add, X>(b::ADD_DOC)
        .method<&b::add_batch, X>(b::ADD_BATCH_DOC)
        .method<&b::reset, X>(b::RESET_DOC)
        .method<&b::samples>(b::SAMPLES_DOC)
        .method<&b::downside_samples>(b::DOWNSIDE_SAMPLES_DOC)
        .method<&b::weight_sum>(b::WEIGHT_SUM_DOC)
        .method<&b::downside_weight_sum>(b::DOWNSIDE_WEIGHT_SUM_DOC)
        .method<&b::min>(b::MIN_DOC)
        .method<&b::max>(b::MAX_DOC)
        .method<&b::mean>(b::MEAN_DOC)
        .method<&b::variance>(b::VARIANCE_DOC)
        .method<&b::standard_deviation>(b::STANDARD_DEVIATION_DOC)
        .method<&b::error_estimate>(b::ERROR_ESTIMATE_DOC)
        .method<&b::skewness>(b::SKEWNESS_DOC)
        .method<&b::kurtosis>(b::KURTOSIS_DOC)
        .method<&b::downside_variance>(b::DOWNSIDE_VARIANCE_DOC)
        .method<&b::downside_deviation>(b::DOWNSIDE_DEVIATION_DOC)
        .without_gc()
        .create();
}

}  // namespace orvane::py
