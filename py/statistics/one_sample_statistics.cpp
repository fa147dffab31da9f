// The one-sample statistics functions of the submodule `statistics`: each
// makes one call of the core evaluator with its fixed selector.
#include <cstdint>
#include <vector>

#include "core/math/statistics/one_sample_statistics.hpp"
#include "py/statistics/statistics_functions.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace one_sample_statistics_binding {

// Each entry below hands this name to function_entry beside its docstring, so the fifteen
// functions report one module.
constexpr const char* MODULE = "orvane.statistics";

// The layout is CPython's for built-in functions: the signature line, then a line of two dashes
// and a blank line. The interpreter splits the text there into __text_signature__ and __doc__, so
// the name and the separator must stay exact.
constexpr const char* MEAN_DOC = R"doc(mean(observations, *, weights=None)
--

Weighted mean of signed observations. Negative observations represent losses.)doc";

// The correction counts observations, not the sum of their weights: five observations give a
// factor of 5/4 = 1.25 however they are weighted.
constexpr const char* VARIANCE_DOC = R"doc(variance(observations, *, weights=None)
--

Weighted sample variance with the core's count-based n/(n-1) correction.)doc";

constexpr const char* STANDARD_DEVIATION_DOC = R"doc(standard_deviation(observations, *, weights=None)
--

Square root of weighted sample variance.)doc";

// The interval is open at 0 and closed at 1, so 1.0 is a legal probability and 0.0 is not. The
// value goes to evaluate_batch as given; no range is tested in this file.
constexpr const char* PERCENTILE_DOC = R"doc(percentile(observations, probability, *, weights=None)
--

Weighted empirical percentile for a probability in (0, 1].)doc";

// The sign is turned round: a tail observation of -5 is reported as 5, and one of +3 as 0. Here
// 0.9 itself is a legal confidence and 1.0 is not.
constexpr const char* VALUE_AT_RISK_DOC = R"doc(value_at_risk(observations, confidence, *, weights=None)
--

Loss magnitude at confidence in [0.9, 1), capped at zero for gains.)doc";

constexpr const char* EXPECTED_SHORTFALL_DOC = R"doc(expected_shortfall(observations, confidence, *, weights=None)
--

Weighted mean loss strictly below the VaR threshold, as a positive magnitude.)doc";

constexpr const char* SEMI_VARIANCE_DOC = R"doc(semi_variance(observations, *, weights=None)
--

Count-corrected conditional variance below the weighted mean.)doc";

constexpr const char* SEMI_DEVIATION_DOC = R"doc(semi_deviation(observations, *, weights=None)
--

Square root of semi variance.)doc";

constexpr const char* DOWNSIDE_VARIANCE_DOC = R"doc(downside_variance(observations, *, weights=None)
--

Count-corrected conditional variance below zero.)doc";

constexpr const char* DOWNSIDE_DEVIATION_DOC = R"doc(downside_deviation(observations, *, weights=None)
--

Square root of downside variance.)doc";

constexpr const char* REGRET_DOC = R"doc(regret(observations, target, *, weights=None)
--

Count-corrected conditional variance below a finite target.)doc";

constexpr const char* POTENTIAL_UPSIDE_DOC = R"doc(potential_upside(observations, confidence, *, weights=None)
--

Nonnegative upper percentile at confidence in [0.9, 1).)doc";

// An observation equal to the target does not count. With equal weights, -2, 0 and 1 against a
// target of 0 give 1/3.
constexpr const char* SHORTFALL_DOC = R"doc(shortfall(observations, target, *, weights=None)
--

Weighted probability of observations strictly below a finite target.)doc";

constexpr const char* AVERAGE_SHORTFALL_DOC = R"doc(average_shortfall(observations, target, *, weights=None)
--

Weighted mean of target minus observations strictly below target.)doc";

constexpr const char* TOP_PERCENTILE_DOC = R"doc(top_percentile(observations, probability, *, weights=None)
--

Weighted empirical percentile traversing observations from high to low.)doc";

// The statistic is a template argument so that each one yields a function of its own, whose
// address can in turn be a template argument of function_entry.
template <OneSampleStatistic S>
double without_parameter(std::vector<double> observations, WeightsArg weights) {
    // The core call has a parameter slot for every statistic; 0.0 fills it for those that take
    // none. The weights view points into the by-value argument, which lives until the call
    // returns.
    return evaluate_batch(observations, weights_view(weights), static_cast<std::uint8_t>(S), 0.0);
}

// The parameter is the probability, confidence or target, named by the docstring.
template <OneSampleStatistic S>
double with_parameter(std::vector<double> observations, double parameter, WeightsArg weights) {
    // One double serves three meanings, and only the selector tells the core which one applies.
    return evaluate_batch(observations, weights_view(weights), static_cast<std::uint8_t>(S), parameter);
}

}  // namespace one_sample_statistics_binding

// Pastes the name into the entry's own, so mean becomes mean_entry, and picks the template by
// form. The using directive stays inside the function body because sequence_statistics.cpp has a
// MODULE in its own namespace too.
#define ORV_ONE_SAMPLE_ENTRY(name, form, statistic, doc)                                            \
    PyObject* name##_entry(PyObject*) {                                                            \
        using namespace one_sample_statistics_binding;                                             \
        return function_entry<&form<OneSampleStatistic::statistic>>(doc, MODULE);                  \
    }

// The four columns must agree by hand. Percentile paired with without_parameter would still
// compile, but Python could then pass no probability and the core would get 0.0, outside (0, 1].
// The first column must also match a declaration in statistics_functions.hpp.
ORV_ONE_SAMPLE_ENTRY(mean, without_parameter, Mean, MEAN_DOC)
ORV_ONE_SAMPLE_ENTRY(variance, without_parameter, Variance, VARIANCE_DOC)
ORV_ONE_SAMPLE_ENTRY(standard_deviation, without_parameter, StandardDeviation, STANDARD_DEVIATION_DOC)
ORV_ONE_SAMPLE_ENTRY(percentile, with_parameter, Percentile, PERCENTILE_DOC)
ORV_ONE_SAMPLE_ENTRY(value_at_risk, with_parameter, ValueAtRisk, VALUE_AT_RISK_DOC)
ORV_ONE_SAMPLE_ENTRY(expected_shortfall, with_parameter, ExpectedShortfall, EXPECTED_SHORTFALL_DOC)
ORV_ONE_SAMPLE_ENTRY(semi_variance, without_parameter, SemiVariance, SEMI_VARIANCE_DOC)
ORV_ONE_SAMPLE_ENTRY(semi_deviation, without_parameter, SemiDeviation, SEMI_DEVIATION_DOC)
ORV_ONE_SAMPLE_ENTRY(downside_variance, without_parameter, DownsideVariance, DOWNSIDE_VARIANCE_DOC)
ORV_ONE_SAMPLE_ENTRY(downside_deviation, without_parameter, DownsideDeviation, DOWNSIDE_DEVIATION_DOC)
ORV_ONE_SAMPLE_ENTRY(regret, with_parameter, Regret, REGRET_DOC)
ORV_ONE_SAMPLE_ENTRY(potential_upside, with_parameter, PotentialUpside, POTENTIAL_UPSIDE_DOC)
ORV_ONE_SAMPLE_ENTRY(shortfall, with_parameter, Shortfall, SHORTFALL_DOC)
ORV_ONE_SAMPLE_ENTRY(average_shortfall, with_parameter, AverageShortfall, AVERAGE_SHORTFALL_DOC)
ORV_ONE_SAMPLE_ENTRY(top_percentile, with_parameter, TopPercentile, TOP_PERCENTILE_DOC)

#undef ORV_ONE_SAMPLE_ENTRY

}  // namespace orvane::py
