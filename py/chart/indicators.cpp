// Each function converts its arguments in signature order, calls the core
// indicator of the same name and wraps its series without copying them.
#include "py/chart/indicators.hpp"

#include <cstddef>
#include <vector>

#include "core/chart/adx.hpp"
#include "core/chart/bands_rsi.hpp"
#include "core/chart/kd_macd.hpp"
#include "core/chart/keltner.hpp"
#include "core/chart/trend_volume.hpp"
#include "core/chart/true_range_atr.hpp"
#include "core/chart/vwap_obv.hpp"
#include "core/chart/williams.hpp"
#include "py/chart/chart_series.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace indicators_binding {

// Float64 arrays are read in place: the indicators only read their inputs.
using Series = const Float64View&;
using Period = Opt<std::size_t>;

// Passed to every function_entry call below, so all the indicators are registered under one module
// name.
constexpr const char* MODULE = "orvane.chart";

// The layout matters: CPython takes the first line, the `--` and the blank line after it as the
// text signature, which inspect.signature reads, and shows only the rest as the docstring.
// function_entry gets no separate name string, so keep the name and the parameters here in step
// with the C++ function.
constexpr const char* SMA_DOC = R"(sma(close, period)
--

Simple moving average, seeded after `period` closing prices.)";
constexpr const char* EMA_DOC = R"(ema(close, period)
--

Exponential moving average seeded by the first `period`-bar SMA.)";
// The default in this line is only text. The value that applies is the value_or(14) in rsi(), so
// change the two together; the same goes for the other signatures with defaults.
constexpr const char* RSI_DOC = R"(rsi(close, period=14)
--

Wilder RSI, seeded after `period` closing-price changes.)";
constexpr const char* MACD_DOC = R"(macd(close, fast_period=12, slow_period=26, signal_period=9)
--

MACD with SMA-seeded fast, slow, and signal exponential averages.)";
constexpr const char* BOLLINGER_DOC = R"(bollinger_bands(close, period=20, multiplier=2.0)
--

Bollinger bands using a population standard deviation over each window.)";
constexpr const char* VWAP_DOC = R"(vwap(price, volume)
--

Cumulative VWAP of supplied prices; a separate call starts a new session.

Cumulative volume-weighted average price from the first bar (each call is one
session); bars before the first non-zero cumulative volume are warm-up slots;
a later zero volume carries the last value.)";
constexpr const char* OBV_DOC = R"(obv(close, volume)
--

Zero-seeded OBV; rises add volume, falls subtract it, equal closes preserve it.

On-balance volume from 0: a rise adds the bar's volume, a fall subtracts it,
an equal close keeps it; the first bar's volume is validated but not added.)";
constexpr const char* TRUE_RANGE_DOC = R"(true_range(high, low, close)
--

Gap-aware true range, with high-low used for the first bar.)";
// With the default period of 14, the rule in this text puts first_valid at index 13; a series of 5
// bars caps it at 5.
constexpr const char* ATR_DOC = R"(atr(high, low, close, period=14)
--

Wilder ATR with an arithmetic seed over the first period true ranges.

Wilder average true range seeded by the arithmetic mean of the first `period`
true ranges; first_valid is `period`-1, capped at the length; period 1 gives
exactly the true range.)";
constexpr const char* WILLIAMS_R_DOC = R"(williams_r(high, low, close, period=14)
--

Inclusive trailing Williams percent R in [-100, 0]; flat windows return -50.

Williams %R over an inclusive trailing window of `period` bars, in [-100, 0],
-50 for a flat window; first_valid is `period`-1 capped at the length, with
0.0 placeholders.)";
constexpr const char* KD_DOC = R"(kd(high, low, close, period=9, k_smooth=3, d_smooth=3)
--

Taiwan KD with RSV and recursive K/D smoothing seeded at 50.)";
// With the default period of 14, the indices in this text come to 14 for +DI, -DI and DX, and
// 2*14-1 = 27 for ADX.
constexpr const char* ADX_DOC = R"(adx(high, low, close, period=14)
--

Wilder +DI/-DI/DX/ADX, seeded from transitions excluding bar zero.

Wilder +DI, -DI, DX and ADX seeded from the transitions after bar zero; +DI,
-DI and DX valid from index `period`, ADX from index 2*`period`-1; period 1
supported.)";
constexpr const char* KELTNER_DOC =
    R"(keltner_channels(high, low, close, center_period=20, atr_period=10, multiplier=2.0)
--

Modern Keltner channels with EMA(close) center and Wilder ATR envelopes.

EMA of closes over `center_period` as center, bands at `multiplier` times the
Wilder ATR over `atr_period`; all three series share the later of the two
warm-up indices.)";
constexpr const char* VOLUME_BARS_DOC = R"(volume_bars(open, high, low, close, volume)
--

Validate OHLCV bars and return raw volume with close-versus-open direction.)";

// The period is a plain std::size_t here and in ema(), not an Opt, so the caller has to supply it.
PyChartSeries sma(Series close, std::size_t period) { return {chart::sma(close, period)}; }
PyChartSeries ema(Series close, std::size_t period) { return {chart::ema(close, period)}; }
// value_or fills in 14 only when the Opt is empty. An explicit 0 counts as a value and goes to the
// core unchanged.
PyChartSeries rsi(Series close, Period period) { return {chart::rsi(close, period.value_or(14))}; }

// Each period falls back on its own: giving only slow_period=30 calls the core with 12, 30 and 9.
// The three share one type, so the compiler would not notice if two were swapped.
PyMacd macd(Series close, Period fast_period, Period slow_period, Period signal_period) {
    return {chart::macd(close, fast_period.value_or(12), slow_period.value_or(26), signal_period.value_or(9))};
}

// An explicit multiplier of 0.0 is kept, since only an empty Opt turns into 2.0.
PyBollingerBands bollinger_bands(Series close, Period period, Opt<double> multiplier) {
    return {chart::bollinger_bands(close, period.value_or(20), multiplier.value_or(2.0))};
}

// Nothing is kept between calls, so after a new bar the caller must pass the whole session again,
// not just the added bar.
PyChartSeries vwap(Series price, Series volume) { return {chart::vwap(price, volume)}; }
PyChartSeries obv(Series close, Series volume) { return {chart::obv(close, volume)}; }
// high, low and close have the same type, so their order is the only thing that tells them apart;
// it must match both the signature text and the core's parameters.
PyChartSeries true_range(Series high, Series low, Series close) { return {chart::true_range(high, low, close)}; }

PyChartSeries atr(Series high, Series low, Series close, Period period) {
    return {chart::atr(high, low, close, period.value_or(14))};
}

PyChartSeries williams_r(Series high, Series low, Series close, Period period) {
    return {chart::williams_r(high, low, close, period.value_or(14))};
}

// The look-back comes first, then the K smoothing, then the D smoothing. All are Period values, so
// a call with only d_smooth=5 reaches the core as 9, 3, 5.
PyKd kd(Series high, Series low, Series close, Period period, Period k_smooth, Period d_smooth) {
    return {chart::kd(high, low, close, period.value_or(9), k_smooth.value_or(3), d_smooth.value_or(3))};
}

PyAdx adx(Series high, Series low, Series close, Period period) {
    return {chart::adx(high, low, close, period.value_or(14))};
}

// center_period goes before atr_period in the signature text, here and in the core call. Giving
// only multiplier=1.5 yields 20, 10 and 1.5.
PyKeltnerChannels keltner_channels(Series high, Series low, Series close, Period center_period, Period atr_period,
                                   Opt<double> multiplier) {
    return {chart::keltner_channels(high, low, close, center_period.value_or(20), atr_period.value_or(10),
                                    multiplier.value_or(2.0))};
}

// This one starts with open, while the other multi-price functions start with high; keep that in
// mind when copying an argument list.
PyVolumeBars volume_bars(Series open, Series high, Series low, Series close, Series volume) {
    return {chart::volume_bars(open, high, low, close, volume)};
}

}  // namespace indicators_binding

// The function's address is a template argument, so its parameter and return types are known at
// compile time, and changing a signature above changes what Python callers must pass. The unnamed
// PyObject* is unused and only gives the maker the shape the registry expects.
PyObject* adx_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::adx>(b::ADX_DOC, b::MODULE);
}

// Every doc is a plain const char*, so nothing checks that it belongs to the function named in the
// angle brackets; keep the pairs matched by hand here and in the makers below.
PyObject* sma_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::sma>(b::SMA_DOC, b::MODULE);
}

PyObject* ema_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::ema>(b::EMA_DOC, b::MODULE);
}

PyObject* vwap_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::vwap>(b::VWAP_DOC, b::MODULE);
}

PyObject* obv_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::obv>(b::OBV_DOC, b::MODULE);
}

PyObject* true_range_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::true_range>(b::TRUE_RANGE_DOC, b::MODULE);
}

PyObject* atr_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::atr>(b::ATR_DOC, b::MODULE);
}

PyObject* williams_r_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::williams_r>(b::WILLIAMS_R_DOC, b::MODULE);
}

PyObject* volume_bars_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::volume_bars>(b::VOLUME_BARS_DOC, b::MODULE);
}

// The function returns a record class rather than a PyChartSeries, so function_entry must be able
// to turn that class into a Python object too.
PyObject* bollinger_bands_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::bollinger_bands>(b::BOLLINGER_DOC, b::MODULE);
}

PyObject* keltner_channels_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::keltner_channels>(b::KELTNER_DOC, b::MODULE);
}

PyObject* rsi_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::rsi>(b::RSI_DOC, b::MODULE);
}

PyObject* kd_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::kd>(b::KD_DOC, b::MODULE);
}

PyObject* macd_entry(PyObject*) {
    namespace b = indicators_binding;
    return function_entry<&b::macd>(b::MACD_DOC, b::MODULE);
}

}  // namespace orvane::py
