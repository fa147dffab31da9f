// Each function builds the core model where parameters are given, makes one
// core call and wraps what it returns.
#include "py/chart/garch11.hpp"

#include <vector>

#include "py/chart/chart_series.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace garch11_binding {

// Free functions have no class to carry a python_module constant, so the entries below pass the
// module name themselves.
constexpr const char* MODULE = "orvane.chart";

constexpr const char* FIT_DOC = R"(garch11_fit(returns)
--

Fit stationary GARCH(1,1) parameters to observed returns.)";
constexpr const char* FILTER_DOC = R"(garch11_filter(returns, alpha, beta, long_run_variance)
--

Filter returns with fixed GARCH(1,1) parameters and long-run variance.)";
constexpr const char* FORECAST_DOC = R"(garch11_forecast(last_return, current_variance, alpha, beta, long_run_variance)
--

Forecast the next variance from the last return and current variance.)";
constexpr const char* NEXT_VARIANCE_DOC = "Conditional variance forecast following the final return.";

// An array of two or more dimensions is a sequence of rows, each of which
// NumPy refuses to turn into a number without naming the argument: it is
// refused here, by name, before its rows are read.
PyGarch11FitResult garch11_fit(PyObject* returns) {
    // The raw object is taken so that this test can run before conversion. A 3 by 2 array is
    // refused as 2-dimensional, while a count of 1 or less goes on to the normal load.
    if (const long dims = numpy_array_dimensions(returns); dims > 1)
        throw_error(PyExc_TypeError,
                    fmt("argument 'returns': a {}-dimensional array is not accepted as a sequence of numbers", dims));
    return {chart::Garch11::fit(Arg<std::vector<double>>::load(returns, "returns"))};
}

// The model takes the long-run variance, whereas a fit reports omega. To filter with fitted
// values, pass omega / (1 - alpha - beta): 0.00001 with alpha 0.1 and beta 0.8 gives 0.0001.
PyGarch11Result garch11_filter(std::vector<double> returns, double alpha, double beta, double long_run_variance) {
    const chart::Garch11 model = chart::Garch11::make(alpha, beta, long_run_variance);
    return {model.filter(returns)};
}

// The second argument is a variance, so a value from conditional_volatility must be squared first.
// With alpha 0.1, beta 0.8 and long-run variance 0.0001, a last return of 0.02 and a variance of
// 0.0002 give 0.00001 + 0.00004 + 0.00016 = 0.00021.
double garch11_forecast(double last_return, double current_variance, double alpha, double beta,
                        double long_run_variance) {
    return chart::Garch11::make(alpha, beta, long_run_variance).forecast(last_return, current_variance);
}

// The field is a template argument, so each property gets its own plain getter from this one
// definition; it fits only fields of type double.
template <double chart::Garch11FitResult::* Member>
double fitted(const PyGarch11FitResult& self) {
    return self.inner.*Member;
}

PyChartSeries conditional_volatility(const PyGarch11Result& self) {
    return PyChartSeries{self.inner.conditional_volatility};
}
double next_variance(const PyGarch11Result& self) { return self.inner.next_variance; }

}  // namespace garch11_binding

PyTypeObject* PyGarch11Result::create_type() {
    namespace b = garch11_binding;
    return ClassBuilder<PyGarch11Result>("Conditional volatility aligned with returns and one-step variance forecast.")
        .property<&b::conditional_volatility>("conditional_volatility",
                                              "Per-return conditional standard deviation in the return input's units.")
        .property<&b::next_variance>("next_variance", b::NEXT_VARIANCE_DOC)
        .create();
}

// The log likelihood is an average, so multiply it by the number of returns before using it in a
// criterion that needs the sample total.
PyTypeObject* PyGarch11FitResult::create_type() {
    namespace b = garch11_binding;
    using chart::Garch11FitResult;
    return ClassBuilder<PyGarch11FitResult>("Fitted stationary GARCH(1,1) parameters and one-step variance forecast.")
        .property<&b::fitted<&Garch11FitResult::alpha>>("alpha", "Fitted response to the preceding squared return.")
        .property<&b::fitted<&Garch11FitResult::beta>>("beta", "Fitted persistence of conditional variance.")
        .property<&b::fitted<&Garch11FitResult::omega>>("omega", "Fitted variance intercept.")
        .property<&b::fitted<&Garch11FitResult::log_likelihood>>(
            "log_likelihood", "Gaussian log likelihood per return, excluding the constant term.")
        .property<&b::fitted<&Garch11FitResult::next_variance>>("next_variance", b::NEXT_VARIANCE_DOC)
        .create();
}

// The unnamed parameter is not used; the entry depends only on the function, its docstring and the
// module name.
PyObject* garch11_filter_entry(PyObject*) {
    namespace b = garch11_binding;
    return function_entry<&b::garch11_filter>(b::FILTER_DOC, b::MODULE);
}

PyObject* garch11_forecast_entry(PyObject*) {
    namespace b = garch11_binding;
    return function_entry<&b::garch11_forecast>(b::FORECAST_DOC, b::MODULE);
}

PyObject* garch11_fit_entry(PyObject*) {
    namespace b = garch11_binding;
    return function_entry<&b::garch11_fit>(b::FIT_DOC, b::MODULE);
}

}  // namespace orvane::py
