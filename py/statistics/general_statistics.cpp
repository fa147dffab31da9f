/*
 * Binds a weighted sample store to Python and turns bad input or undefined results into
 * exceptions. Additions check value, weight and running total before the store changes, and keep
 * that total cached in PyGeneralStatistics. Percentile-type queries may sort the stored samples,
 * so they run through reordering, which drops the cached total when the order has changed. Moment
 * and target queries take the object as const. Apart from the count and the total weight, results
 * pass through checked, so a NaN or infinity becomes a ValueError.
 */
#include "py/statistics/general_statistics.hpp"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace general_statistics_binding {

// The first line and the -- line follow the form from which CPython derives __text_signature__, as
// in the method docs below. Keep names, parameters and defaults in step with the bound functions.
constexpr const char* CLASS_DOC = R"doc(GeneralStatistics()
--

A weighted sample accumulator with empirical moments and risk measures.

Every observation is stored with its weight, so moments, percentiles and
tail measures are read from the same data. Observations are profits: losses
are negative, and value at risk and expected shortfall are reported as
positive losses.

A zero-weight observation is stored and counts in every count-based
correction (such as N/(N - 1)), in min() and max(), but adds nothing to
weighted sums. Percentile-based queries sort the stored samples by value in
place the first time after a change; later sums then run in sorted order.

Observations must be finite, weights finite and non-negative, and the total
weight finite; a failed call leaves the stored samples unchanged.)doc";

constexpr const char* ADD_DOC = R"doc(add($self, value, weight=1.0)
--

Store one weighted observation.

Args:
    value (float): The observation; must be finite.
    weight (float): Its weight; finite and non-negative (0 stores a sample
        that counts but weighs nothing).

Raises:
    ValueError: "observations must be finite and weights finite and
        nonnegative", or "total weight would be nonfinite".)doc";

constexpr const char* ADD_BATCH_DOC = R"doc(add_batch($self, observations, *, weights=None)
--

Store a sequence of observations, all or none.

Args:
    observations (Sequence[float]): The observations, in order; an empty
        sequence changes nothing.
    weights (Sequence[float] | None): One weight per observation; None gives
        every observation weight 1.0.

Raises:
    ValueError: "observation and weight lengths differ", "observations must
        be finite and weights finite and nonnegative", or "total weight would
        be nonfinite"; nothing of the batch is stored then.)doc";

constexpr const char* RESET_DOC = R"doc(reset($self)
--

Remove every stored observation.)doc";

constexpr const char* SAMPLES_DOC = R"doc(samples($self)
--

Return the number of stored observations.

Returns:
    int: The count, zero-weight observations included.)doc";

constexpr const char* WEIGHT_SUM_DOC = R"doc(weight_sum($self)
--

Return the sum of the stored weights.

Returns:
    float: The total weight (-0.0 when nothing is stored).)doc";

constexpr const char* MIN_DOC = R"doc(min($self)
--

Return the smallest stored observation, whatever its weight.

Returns:
    float: The minimum.

Raises:
    OrvaneError: "empty sample set" when nothing is stored.)doc";

constexpr const char* MAX_DOC = R"doc(max($self)
--

Return the largest stored observation, whatever its weight.

Returns:
    float: The maximum.

Raises:
    OrvaneError: "empty sample set" when nothing is stored.)doc";

constexpr const char* MEAN_DOC = R"doc(mean($self)
--

Return the weighted mean.

Returns:
    float: The sum of weight times value over the total weight.

Raises:
    OrvaneError: "empty sample set" when nothing is stored.
    ValueError: "statistic result is nonfinite", as when every weight is 0.)doc";

constexpr const char* VARIANCE_DOC = R"doc(variance($self)
--

Return the weighted variance, corrected by the sample count N/(N - 1).

Returns:
    float: The variance.

Raises:
    OrvaneError: "sample number <= 1: insufficient".
    ValueError: "statistic result is nonfinite".)doc";

constexpr const char* STANDARD_DEVIATION_DOC = R"doc(standard_deviation($self)
--

Return the square root of variance().

Returns:
    float: The standard deviation.

Raises:
    OrvaneError: "sample number <= 1: insufficient".
    ValueError: "statistic result is nonfinite".)doc";

constexpr const char* ERROR_ESTIMATE_DOC = R"doc(error_estimate($self)
--

Return the standard error of the mean, the square root of variance() / N.

Returns:
    float: The error estimate.

Raises:
    OrvaneError: "sample number <= 1: insufficient".
    ValueError: "statistic result is nonfinite".)doc";

constexpr const char* SKEWNESS_DOC = R"doc(skewness($self)
--

Return the bias-corrected weighted skewness.

Returns:
    float: The skewness.

Raises:
    OrvaneError: "sample number <= 2: insufficient".
    ValueError: "statistic result is nonfinite", as when every observation
        with a positive weight has one value.)doc";

constexpr const char* KURTOSIS_DOC = R"doc(kurtosis($self)
--

Return the bias-corrected weighted excess kurtosis.

Returns:
    float: The excess kurtosis.

Raises:
    OrvaneError: "sample number <= 3: insufficient".
    ValueError: "statistic result is nonfinite", as when every observation
        with a positive weight has one value.)doc";

constexpr const char* PERCENTILE_DOC = R"doc(percentile($self, probability)
--

Return the weighted percentile from below.

The smallest stored value at which the cumulative weight, summed upward
over the samples sorted by value, reaches probability times the total weight.

Args:
    probability (float): In (0, 1].

Returns:
    float: A stored observation.

Raises:
    ValueError: "percentile must be in (0, 1]".
    OrvaneError: "empty sample set" when nothing is stored or the total
        weight is not positive.)doc";

constexpr const char* TOP_PERCENTILE_DOC = R"doc(top_percentile($self, probability)
--

Return the weighted percentile from above.

The largest stored value at which the cumulative weight, summed downward
over the samples sorted by value, reaches probability times the total weight.

Args:
    probability (float): In (0, 1].

Returns:
    float: A stored observation.

Raises:
    ValueError: "percentile must be in (0, 1]".
    OrvaneError: "empty sample set" when nothing is stored or the total
        weight is not positive.)doc";

constexpr const char* VALUE_AT_RISK_DOC = R"doc(value_at_risk($self, confidence)
--

Return the value at risk: -min(percentile(1 - confidence), 0).

Args:
    confidence (float): In [0.9, 1.0).

Returns:
    float: The loss as a positive amount; -0.0 when the percentile is not
        negative.

Raises:
    OrvaneError: "percentile ({}) out of range [0.9, 1.0)" with the
        confidence, or "empty sample set".)doc";

constexpr const char* POTENTIAL_UPSIDE_DOC = R"doc(potential_upside($self, confidence)
--

Return the potential upside: max(percentile(confidence), 0).

Args:
    confidence (float): In [0.9, 1.0).

Returns:
    float: The gain as a non-negative amount.

Raises:
    OrvaneError: "percentile ({}) out of range [0.9, 1.0)" with the
        confidence, or "empty sample set".)doc";

constexpr const char* EXPECTED_SHORTFALL_DOC = R"doc(expected_shortfall($self, confidence)
--

Return the expected shortfall beyond the value at risk.

Minus the weighted mean of the observations strictly below
min(percentile(1 - confidence), 0), floored at 0.

Args:
    confidence (float): In [0.9, 1.0).

Returns:
    float: The mean tail loss as a positive amount.

Raises:
    OrvaneError: "percentile ({}) out of range [0.9, 1.0)" with the
        confidence, or "empty sample set".
    ValueError: "no positive-weight data below the target" when no
        observation with a positive weight lies below the threshold.)doc";

constexpr const char* REGRET_DOC = R"doc(regret($self, target)
--

Return the downside variance about a target.

Over the N observations strictly below the target (zero weights included
in N): N/(N - 1) times the weighted mean of (x - target) squared.

Args:
    target (float): The target; must be finite.

Returns:
    float: The regret.

Raises:
    ValueError: "target must be finite", "no positive-weight data below the
        target", or "statistic result is nonfinite".
    OrvaneError: "samples under target <= 1: insufficient".)doc";

constexpr const char* SEMI_VARIANCE_DOC = R"doc(semi_variance($self)
--

Return regret() about the weighted mean.

Returns:
    float: The semi-variance.

Raises:
    OrvaneError: "empty sample set" or "samples under target <= 1:
        insufficient".
    ValueError: "no positive-weight data below the target" or "statistic
        result is nonfinite".)doc";

constexpr const char* SEMI_DEVIATION_DOC = R"doc(semi_deviation($self)
--

Return the square root of semi_variance().

Returns:
    float: The semi-deviation.

Raises:
    OrvaneError: "empty sample set" or "samples under target <= 1:
        insufficient".
    ValueError: "no positive-weight data below the target" or "statistic
        result is nonfinite".)doc";

constexpr const char* DOWNSIDE_VARIANCE_DOC = R"doc(downside_variance($self)
--

Return regret() about 0.

Returns:
    float: The downside variance.

Raises:
    ValueError: "no positive-weight data below the target" or "statistic
        result is nonfinite".
    OrvaneError: "samples under target <= 1: insufficient".)doc";

constexpr const char* DOWNSIDE_DEVIATION_DOC = R"doc(downside_deviation($self)
--

Return the square root of downside_variance().

Returns:
    float: The downside deviation.

Raises:
    ValueError: "no positive-weight data below the target" or "statistic
        result is nonfinite".
    OrvaneError: "samples under target <= 1: insufficient".)doc";

constexpr const char* SHORTFALL_DOC = R"doc(shortfall($self, target)
--

Return the weight share of the observations strictly below a target.

Args:
    target (float): The target; must be finite.

Returns:
    float: The shortfall probability.

Raises:
    ValueError: "target must be finite", or "statistic result is nonfinite"
        when the total weight is 0.
    OrvaneError: "empty sample set".)doc";

constexpr const char* AVERAGE_SHORTFALL_DOC = R"doc(average_shortfall($self, target)
--

Return the weighted mean of target - x over the observations x strictly
below a target.

Args:
    target (float): The target; must be finite.

Returns:
    float: The average shortfall.

Raises:
    ValueError: "target must be finite", "no positive-weight data below the
        target", or "statistic result is nonfinite".)doc";

[[noreturn]] void value_error(const char* message) { throw_error(PyExc_ValueError, message); }

// Every statistic leaves as a finite float.
double checked(double result) {
    // Catches results such as 0/0 from a zero total weight. Both NaN and infinities fail isfinite,
    // while -0.0 passes unchanged.
    if (!std::isfinite(result)) value_error("statistic result is nonfinite");
    return result;
}

void require_finite_target(double target) {
    if (!std::isfinite(target)) value_error("target must be finite");
}

// A tail measure needs at least one weighing observation strictly below t.
void require_weight_below(const RiskStatistics& s, double t) {
    // With zero weight below t a tail mean would divide by zero. Counting is not enough: two
    // observations of weight 0 satisfy a count check but still weigh nothing.
    if (!has_positive_weight_below(s, t)) value_error("no positive-weight data below the target");
}

bool valid_observation(double value, double weight) {
    // The weight needs isfinite as well, because infinity passes the >= 0.0 test. A weight of 0.0
    // or -0.0 is accepted.
    return std::isfinite(value) && std::isfinite(weight) && weight >= 0.0;
}

constexpr const char* INVALID_OBSERVATION = "observations must be finite and weights finite and nonnegative";
constexpr const char* NONFINITE_TOTAL = "total weight would be nonfinite";

// Refills the cache after a reordering has cleared it, by summing the stored weights in their
// present order. Later appends extend that sum at its end, which gives the same bits as summing
// again from the start. Needs a non-const self because it writes the cache.
double current_total(PyGeneralStatistics& self) {
    if (!self.total) self.total = self.inner.weight_sum();
    return *self.total;
}

// Runs a query that may sort the samples, keeping the cached total honest.
template <class F>
double reordering(PyGeneralStatistics& self, F&& query) {
    // Must be read before the query, since afterwards a fresh sort and an old one look the same.
    // Samples that were already sorted keep their order, so the cache stays valid.
    const bool was_sorted = self.inner.is_sorted();
    struct Invalidate {
        PyGeneralStatistics& self;
        bool was_sorted;
        // Runs after the query's result is computed, and also when the query throws, because a
        // sort may have happened before the failure. The order matters in floating point: weights
        // 1e16, 1, 1 add up to 1e16 from left to right, since each 1 is rounded away, but 1, 1,
        // 1e16 gives 1e16 + 2.
        ~Invalidate() {
            if (!was_sorted && self.inner.is_sorted()) self.total.reset();
        }
    } guard{self, was_sorted};
    return query(self.inner);
}

PyGeneralStatistics general_statistics_new() { return PyGeneralStatistics{}; }

void add(PyGeneralStatistics& self, double value, Opt<double> weight_arg) {
    const double weight = weight_arg ? *weight_arg : 1.0;
    if (!valid_observation(value, weight)) value_error(INVALID_OBSERVATION);
    // The new total is worked out before the store is touched, so a refused weight changes
    // nothing. Two weights of 1e308 are each valid, but their sum overflows to infinity and the
    // second is refused.
    const double total = current_total(self) + weight;
    if (!std::isfinite(total)) value_error(NONFINITE_TOTAL);
    self.inner.add_weighted(value, weight);
    // Written last: if add_weighted throws, the cache still holds the total of the samples stored
    // before.
    self.total = total;
}

void add_batch(PyGeneralStatistics& self, std::vector<double> observations,
               Opt<std::optional<std::vector<double>>> weights_arg) {
    const std::vector<double>* weights = weights_arg.pointer_or_null();
    // Has to come before the loop, which indexes weights without a bounds check. Null weights
    // stand for 1.0 each.
    if (weights && weights->size() != observations.size()) value_error("observation and weight lengths differ");

    RiskStatistics working;
    // Room for old and new samples is reserved first, so that the appends below need not
    // reallocate. Working on a copy makes the batch all or none, at the price of copying the whole
    // store on each call, even for an empty batch.
    working.reserve(self.inner.samples() + observations.size());
    working = self.inner;  // copied into the reserved room
    double total = current_total(self);
    // The first failing element decides the message: with an overflow at index 1 and a NaN at
    // index 2, the total error is raised. A throw discards working and leaves self.inner as it
    // was.
    for (std::size_t i = 0; i < observations.size(); ++i) {
        const double value = observations[i];
        const double weight = weights ? (*weights)[i] : 1.0;
        if (!valid_observation(value, weight)) value_error(INVALID_OBSERVATION);
        total += weight;
        if (!std::isfinite(total)) value_error(NONFINITE_TOTAL);
        working.add_weighted(value, weight);
    }
    self.inner = std::move(working);
    self.total = total;
}

void reset(PyGeneralStatistics& self) {
    self.inner.reset();
    // Matches the initial value in PyGeneralStatistics and the sum of an empty store. -0.0 is the
    // neutral start for addition: -0.0 + w has the bits of w even for w = -0.0, whereas 0.0 + -0.0
    // gives 0.0.
    self.total = -0.0;
}

std::size_t samples(const PyGeneralStatistics& self) { return self.inner.samples(); }
// Reads the cache but cannot refill it, because self is const. After a reordering each call sums
// the weights again until the next add or add_batch fills the cache. Not passed through checked,
// as the additions already refuse a nonfinite total.
double weight_sum(const PyGeneralStatistics& self) { return self.total ? *self.total : self.inner.weight_sum(); }

double min(const PyGeneralStatistics& self) { return checked(self.inner.min()); }
double max(const PyGeneralStatistics& self) { return checked(self.inner.max()); }
double mean(const PyGeneralStatistics& self) { return checked(self.inner.mean()); }
double variance(const PyGeneralStatistics& self) { return checked(self.inner.variance()); }
double standard_deviation(const PyGeneralStatistics& self) { return checked(self.inner.standard_deviation()); }
double error_estimate(const PyGeneralStatistics& self) { return checked(self.inner.error_estimate()); }
double skewness(const PyGeneralStatistics& self) { return checked(self.inner.skewness()); }
double kurtosis(const PyGeneralStatistics& self) { return checked(self.inner.kurtosis()); }

void require_probability(double p) {
    // Written as a negated conjunction so that NaN, for which both comparisons are false, is
    // refused too. 0 is out and 1 is in.
    if (!(p > 0.0 && p <= 1.0)) value_error("percentile must be in (0, 1]");
}

double percentile(PyGeneralStatistics& self, double probability) {
    require_probability(probability);
    // A bad probability is refused before any sort. For values 1, 2, 3, 4 of weight 1 and
    // probability 0.5 the target weight is 2, so this returns 2, while top_percentile counts down
    // from 4 and returns 3.
    return checked(reordering(self, [&](RiskStatistics& s) { return s.percentile(probability); }));
}

double top_percentile(PyGeneralStatistics& self, double probability) {
    require_probability(probability);
    return checked(reordering(self, [&](RiskStatistics& s) { return s.top_percentile(probability); }));
}

double value_at_risk(PyGeneralStatistics& self, double confidence) {
    return checked(reordering(self, [&](RiskStatistics& s) { return s.value_at_risk(confidence); }));
}

double potential_upside(PyGeneralStatistics& self, double confidence) {
    return checked(reordering(self, [&](RiskStatistics& s) { return s.potential_upside(confidence); }));
}

double expected_shortfall(PyGeneralStatistics& self, double confidence) {
    return checked(reordering(self, [&](RiskStatistics& s) {
        // Comes first so that an out-of-range confidence is reported as such, before any sorting
        // and before the tail check.
        require_var_percentile(confidence);
        // Sets the bound for the tail check below. Take twenty observations of weight 1 with
        // lowest values -5 and -3: at confidence 0.9 the target weight is about 2, the threshold
        // is -3, and -5 alone lies below it, giving 5. With ten such observations the threshold is
        // -5 and nothing lies strictly below, which is an error.
        const double threshold = std::fmin(s.percentile(1.0 - confidence), 0.0);
        if (!std::isfinite(threshold)) value_error("statistic result is nonfinite");
        require_weight_below(s, threshold);
        return s.expected_shortfall(confidence);
    }));
}

double regret(const PyGeneralStatistics& self, double target) {
    require_finite_target(target);
    // Runs before the core call, so an empty tail is a ValueError, while a single weighing
    // observation gets past it and is refused for its count. For -1 and -3 of weight 1 and target
    // 0, the mean square is 5 and the factor 2/1, giving 10.
    require_weight_below(self.inner, target);
    return checked(self.inner.regret(target));
}

double semi_variance(const PyGeneralStatistics& self) {
    // Checked first, so an empty store or zero total weight fails before the tail check uses the
    // mean. Three observations of 2 with weight 1 have mean 2 and nothing strictly below it, so
    // they raise the ValueError about missing data.
    const double m = checked(self.inner.mean());
    require_weight_below(self.inner, m);
    return checked(self.inner.semi_variance());
}

double semi_deviation(const PyGeneralStatistics& self) {
    const double m = checked(self.inner.mean());
    require_weight_below(self.inner, m);
    return checked(self.inner.semi_deviation());
}

double downside_variance(const PyGeneralStatistics& self) {
    require_weight_below(self.inner, 0.0);
    return checked(self.inner.regret(0.0));
}

double downside_deviation(const PyGeneralStatistics& self) {
    require_weight_below(self.inner, 0.0);
    return checked(std::sqrt(self.inner.regret(0.0)));
}

double shortfall(const PyGeneralStatistics& self, double target) {
    require_finite_target(target);
    // No tail check here: with nothing below the target the share is simply 0. Division is by the
    // total weight, not the tail weight.
    return checked(self.inner.shortfall(target));
}

double average_shortfall(const PyGeneralStatistics& self, double target) {
    require_finite_target(target);
    // Unlike shortfall this divides by the weight below the target, so that weight must be
    // positive. For -1 and -3 of weight 1 with target 0 it is (1 + 3) / 2 = 2.
    require_weight_below(self.inner, target);
    return checked(self.inner.average_shortfall(target));
}

}  // namespace general_statistics_binding

PyTypeObject* PyGeneralStatistics::create_type() {
    namespace b = general_statistics_binding;
    // Exclusive access goes to the methods that take self by non-const reference: the additions,
    // reset and the percentile queries that may sort. A new method that changes inner or total
    // needs X too.
    constexpr Borrow X = Borrow::Exclusive;
    // The struct has no PyObject member, so it cannot be part of a reference cycle; adding one
    // would put without_gc in question.
    return ClassBuilder<PyGeneralStatistics>(b::CLASS_DOC)
        .init<&b::general_statistics_new>()
        .method<&b::add, X>(b::ADD_DOC)
        .method<&b::add_batch, X>(b::ADD_BATCH_DOC)
        .method<&b::reset, X>(b::RESET_DOC)
        .method<&b::samples>(b::SAMPLES_DOC)
        .method<&b::weight_sum>(b::WEIGHT_SUM_DOC)
        .method<&b::min>(b::MIN_DOC)
        .method<&b::max>(b::MAX_DOC)
        .method<&b::mean>(b::MEAN_DOC)
        .method<&b::variance>(b::VARIANCE_DOC)
        .method<&b::standard_deviation>(b::STANDARD_DEVIATION_DOC)
        .method<&b::error_estimate>(b::ERROR_ESTIMATE_DOC)
        .method<&b::skewness>(b::SKEWNESS_DOC)
        .method<&b::kurtosis>(b::KURTOSIS_DOC)
        .method<&b::percentile, X>(b::PERCENTILE_DOC)
        .method<&b::top_percentile, X>(b::TOP_PERCENTILE_DOC)
        .method<&b::value_at_risk, X>(b::VALUE_AT_RISK_DOC)
        .method<&b::potential_upside, X>(b::POTENTIAL_UPSIDE_DOC)
        .method<&b::expected_shortfall, X>(b::EXPECTED_SHORTFALL_DOC)
        .method<&b::regret>(b::REGRET_DOC)
        .method<&b::semi_variance>(b::SEMI_VARIANCE_DOC)
        .method<&b::semi_deviation>(b::SEMI_DEVIATION_DOC)
        .method<&b::downside_variance>(b::DOWNSIDE_VARIANCE_DOC)
        .method<&b::downside_deviation>(b::DOWNSIDE_DEVIATION_DOC)
        .method<&b::shortfall>(b::SHORTFALL_DOC)
        .method<&b::average_shortfall>(b::AVERAGE_SHORTFALL_DOC)
        .without_gc()
        .create();
}

}  // namespace orvane::py
