// The binding's own work here: OHLC bars assembled and validated from four
// parallel sequences, the signed window of constant_volatility, and dated bars
// in date order. The estimates themselves come from the core.
#include "py/chart/volatility_estimators.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/chart/price_series.hpp"
#include "py/chart/chart_series.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace volatility_binding {

using Series = std::vector<double>;

// Shared by all the makers at the end, and equal to the python_module of the result records in the
// header, so functions and their results carry one module name.
constexpr const char* MODULE = "orvane.chart";

constexpr const char* SIMPLE_LOCAL_DOC = R"(simple_local_volatility(close, year_fractions)
--

Absolute log returns annualized by each bar's year fraction.)";
constexpr const char* SIMPLE_LOCAL_CONSTANT_DOC = R"(simple_local_volatility_constant_fraction(close, year_fraction)
--

Absolute log returns annualized by one year fraction for every bar.)";
// The input is a ChartSeries, not a list of numbers: the result of simple_local_volatility can be
// passed straight in.
constexpr const char* CONSTANT_DOC = R"(constant_volatility(input, window)
--

Rolling volatility from preceding valid local values, excluding the current bar.)";
constexpr const char* POINT_DOC = R"(ohlc_point_volatility(open, high, low, close, year_fractions)
--

Estimate four annualized volatility series using each bar's year fraction.)";
constexpr const char* POINT_CONSTANT_DOC =
    R"(ohlc_point_volatility_constant_fraction(open, high, low, close, year_fraction)
--

Estimate four annualized volatility series with one year fraction per bar.)";
constexpr const char* OVERNIGHT_DOC =
    R"(ohlc_overnight_volatility(open, high, low, close, year_fractions, overnight_fraction)
--

Estimate three annualized overnight series using each bar's year fraction.)";
constexpr const char* OVERNIGHT_CONSTANT_DOC =
    R"(ohlc_overnight_volatility_constant_fraction(open, high, low, close, year_fraction, overnight_fraction)
--

Estimate three annualized overnight series with one year fraction per interval.)";
constexpr const char* INTERVAL_PRICES_DOC = R"(interval_prices(dates, open, high, low, close)
--

Build sorted dated OHLC bars; duplicate dates retain their last input bar.)";

// The bars of four parallel sequences, built in index order; the first
// invalid bar raises the core's located message.
std::vector<chart::IntervalPrice> bars(const Series& open, const Series& high, const Series& low,
                                       const Series& close) {
    // The open series sets the expected length. Four empty sequences agree on 0, pass the check
    // and give an empty vector.
    const std::size_t n = open.size();
    // This must come before the loop, which indexes all four vectors without bounds checks: with
    // lengths 3, 3, 2, 3 the third pass would read past the end of low.
    if (high.size() != n || low.size() != n || close.size() != n)
        throw_plain_error("OHLC slices must have the same length");
    std::vector<chart::IntervalPrice> out;
    out.reserve(n);
    // IntervalPrice::make checks one bar at a time, so a failure at index 2 leaves through the
    // exception, drops the two bars already built and returns no partial result.
    for (std::size_t i = 0; i < n; ++i) out.push_back(chart::IntervalPrice::make(open[i], high[i], low[i], close[i]));
    return out;
}

// Series is a std::vector by value in this file, not the in-place view used by the indicators, so
// these functions work on their own copy of the numbers.
PyChartSeries simple_local_volatility(Series close, Series year_fractions) {
    return {chart::simple_local_volatility(close, year_fractions)};
}

// Takes a single number in place of the per-bar sequence, so there is no second length to match
// against close.
PyChartSeries simple_local_volatility_constant_fraction(Series close, double year_fraction) {
    return {chart::simple_local_volatility_constant_fraction(close, year_fraction)};
}

// The window is signed so that a negative number can arrive here at all. The clamp then runs
// before the cast: -5 becomes 0, whereas casting -5 directly would wrap to a huge unsigned window;
// 3 stays 3. The input series is read through its pointer and the result is a new series.
PyChartSeries constant_volatility(const PyChartSeries& input, long long window) {
    // every window below 1 meets the core's one message
    return {chart::constant_volatility(*input.inner, static_cast<std::size_t>(std::max(window, 0LL)))};
}

// bars() is evaluated as an argument, so a length mismatch or an invalid bar raises before the
// estimator starts. year_fractions is not compared with the bar count here; it goes to the core as
// given.
PyOhlcPointEstimates ohlc_point_volatility(Series open, Series high, Series low, Series close,
                                           Series year_fractions) {
    return {chart::ohlc_point_volatility(bars(open, high, low, close), year_fractions)};
}

// Same path through bars() as the per-bar variant, with one fraction passed on for the whole
// series.
PyOhlcPointEstimates ohlc_point_volatility_constant_fraction(Series open, Series high, Series low, Series close,
                                                             double year_fraction) {
    return {chart::ohlc_point_volatility_constant_fraction(bars(open, high, low, close), year_fraction)};
}

// year_fractions varies by bar while overnight_fraction is one number for all of them. Both are
// fractions, so keep their order when editing the call.
PyOhlcOvernightEstimates ohlc_overnight_volatility(Series open, Series high, Series low, Series close,
                                                   Series year_fractions, double overnight_fraction) {
    return {chart::ohlc_overnight_volatility(bars(open, high, low, close), year_fractions, overnight_fraction)};
}

// The last two parameters are both double, and swapping them would compile without a warning;
// year_fraction comes first here, in the signature text and in the core call.
PyOhlcOvernightEstimates ohlc_overnight_volatility_constant_fraction(Series open, Series high, Series low,
                                                                     Series close, double year_fraction,
                                                                     double overnight_fraction) {
    return {chart::ohlc_overnight_volatility_constant_fraction(bars(open, high, low, close), year_fraction,
                                                               overnight_fraction)};
}

// Does not use bars(): the raw sequences go to PriceSeries::from_slices together with the dates,
// and the result follows the series rather than the input. Dates 3 May, 2 May, 3 May give two
// records, 2 May first and then 3 May with the prices of the third input bar.
std::vector<PyDatedIntervalPrice> interval_prices(std::vector<Ref<PyDate>> dates, Series open, Series high,
                                                  Series low, Series close) {
    // Takes the plain Date out of each Python object, because the core works on its own type and
    // not on references to Python objects.
    std::vector<Date> serials;
    serials.reserve(dates.size());
    for (const Ref<PyDate>& d : dates) serials.push_back(d->inner);
    const chart::PriceSeries series = chart::PriceSeries::from_slices(serials, open, high, low, close);
    std::vector<PyDatedIntervalPrice> out;
    // Sized from the series and not from dates, since duplicate dates make the series shorter than
    // the input.
    out.reserve(series.size());
    // Date and bar are copied into each record, so the records stay valid after the local series
    // is destroyed on return.
    for (const auto& [date, bar] : series.entries()) out.push_back({date, bar});
    return out;
}

// Each read of a series property is a new ChartSeries copying the stored one.
template <class T, class Record, chart::ChartSeries Record::* Member>
PyChartSeries line(const T& self) {
    return PyChartSeries{self.inner.*Member};
}

// These getters read the stored record directly; the prices come back as plain doubles, while the
// date needs a PyDate wrapper to become a Python object.
PyDate date(const PyDatedIntervalPrice& self) { return PyDate{self.date}; }
double open(const PyDatedIntervalPrice& self) { return self.bar.open(); }
double high(const PyDatedIntervalPrice& self) { return self.bar.high(); }
double low(const PyDatedIntervalPrice& self) { return self.bar.low(); }
double close(const PyDatedIntervalPrice& self) { return self.bar.close(); }

}  // namespace volatility_binding

// Each property is a separate instantiation of line(), told by its member pointer which series to
// read from `inner`. The pointer and the Python name are written separately, so a mismatch would
// compile and return the wrong series under that name.
PyTypeObject* PyOhlcOvernightEstimates::create_type() {
    namespace b = volatility_binding;
    using chart::OhlcOvernightEstimates;
    using S = PyOhlcOvernightEstimates;
    return ClassBuilder<S>("Annualized overnight estimates aligned with the input OHLC bars.")
        .property<&b::line<S, OhlcOvernightEstimates, &OhlcOvernightEstimates::garman_klass_sigma1>>(
            "garman_klass_sigma1", "Garman-Klass Sigma1 estimate using the preceding close.")
        .property<&b::line<S, OhlcOvernightEstimates, &OhlcOvernightEstimates::garman_klass_sigma3>>(
            "garman_klass_sigma3", "Garman-Klass Sigma3 estimate using the preceding close.")
        .property<&b::line<S, OhlcOvernightEstimates, &OhlcOvernightEstimates::garman_klass_sigma6>>(
            "garman_klass_sigma6", "Garman-Klass Sigma6 estimate using the preceding close.")
        .create();
}

// Built the same way as the overnight record. A new estimate needs a member in the core record and
// one more property entry here.
PyTypeObject* PyOhlcPointEstimates::create_type() {
    namespace b = volatility_binding;
    using chart::OhlcPointEstimates;
    using S = PyOhlcPointEstimates;
    return ClassBuilder<S>("Annualized volatility estimates aligned with the input OHLC bars.")
        .property<&b::line<S, OhlcPointEstimates, &OhlcPointEstimates::simple_sigma>>(
            "simple_sigma", "Simple open-to-close estimate.")
        .property<&b::line<S, OhlcPointEstimates, &OhlcPointEstimates::parkinson_sigma>>(
            "parkinson_sigma", "Parkinson high-low estimate.")
        .property<&b::line<S, OhlcPointEstimates, &OhlcPointEstimates::garman_klass_sigma4>>(
            "garman_klass_sigma4", "Four-price Garman-Klass estimate.")
        .property<&b::line<S, OhlcPointEstimates, &OhlcPointEstimates::garman_klass_sigma5>>(
            "garman_klass_sigma5", "Garman-Klass Sigma5 estimate.")
        .create();
}

// Uses ordinary getters instead of line(), because the fields are a date and single prices rather
// than series. Only getters are registered.
PyTypeObject* PyDatedIntervalPrice::create_type() {
    namespace b = volatility_binding;
    return ClassBuilder<PyDatedIntervalPrice>("One validated OHLC bar and its calendar date.")
        .property<&b::date>("date", "Calendar date of this bar.")
        .property<&b::open>("open", "Opening price.")
        .property<&b::high>("high", "Highest price.")
        .property<&b::low>("low", "Lowest price.")
        .property<&b::close>("close", "Closing price.")
        .create();
}

// As in the other makers, the argument is unused and the wrapper's signature decides how Python
// arguments are converted.
PyObject* simple_local_volatility_entry(PyObject*) {
    namespace b = volatility_binding;
    return function_entry<&b::simple_local_volatility>(b::SIMPLE_LOCAL_DOC, b::MODULE);
}

PyObject* simple_local_volatility_constant_fraction_entry(PyObject*) {
    namespace b = volatility_binding;
    return function_entry<&b::simple_local_volatility_constant_fraction>(b::SIMPLE_LOCAL_CONSTANT_DOC, b::MODULE);
}

// Its first parameter is a PyChartSeries, so Python code must first obtain a series object and
// then call this function with it.
PyObject* constant_volatility_entry(PyObject*) {
    namespace b = volatility_binding;
    return function_entry<&b::constant_volatility>(b::CONSTANT_DOC, b::MODULE);
}

// No parameter is an Opt, so overnight_fraction has no default and the signature text shows none.
PyObject* ohlc_overnight_volatility_entry(PyObject*) {
    namespace b = volatility_binding;
    return function_entry<&b::ohlc_overnight_volatility>(b::OVERNIGHT_DOC, b::MODULE);
}

PyObject* ohlc_overnight_volatility_constant_fraction_entry(PyObject*) {
    namespace b = volatility_binding;
    return function_entry<&b::ohlc_overnight_volatility_constant_fraction>(b::OVERNIGHT_CONSTANT_DOC, b::MODULE);
}

PyObject* ohlc_point_volatility_entry(PyObject*) {
    namespace b = volatility_binding;
    return function_entry<&b::ohlc_point_volatility>(b::POINT_DOC, b::MODULE);
}

PyObject* ohlc_point_volatility_constant_fraction_entry(PyObject*) {
    namespace b = volatility_binding;
    return function_entry<&b::ohlc_point_volatility_constant_fraction>(b::POINT_CONSTANT_DOC, b::MODULE);
}

// The wrapper returns a vector of records, which has to be converted element by element into
// DatedIntervalPrice objects.
PyObject* interval_prices_entry(PyObject*) {
    namespace b = volatility_binding;
    return function_entry<&b::interval_prices>(b::INTERVAL_PRICES_DOC, b::MODULE);
}

}  // namespace orvane::py
