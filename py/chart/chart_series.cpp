/*
 * Presents finished chart results to Python as read-only properties. A record's property getter
 * hands out one of its lines as a series that shares the record's storage, and numbers are copied
 * only when a series is turned into an array or a list. Warmup slots stay in place, so index i
 * refers to the same input bar in each form. Volume direction is the exception to the series
 * pattern: it is copied straight into an integer array.
 */
#include "py/chart/chart_series.hpp"

#include <cstring>

#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace chart_series_binding {

constexpr const char* CHART_SERIES_DOC =
    "Values aligned with input bars. Entries before `first_valid` are warmup slots.";
// A placeholder looks just like a real 0.0, so a reader of the array has to slice from
// first_valid; to_list marks those slots with None instead.
constexpr const char* VALUES_DOC = "A float64 copy of all bars; warmup slots contain zero placeholders.";
constexpr const char* FIRST_VALID_DOC = "Index of the first usable result, or the series length if none is usable.";
constexpr const char* TO_LIST_DOC = R"(to_list($self)
--

Copy values with `None` in warmup slots for JSON or chart libraries.)";

// The array is a copy because the series is shared and immutable: a write from Python must not
// reach the stored values.
nanobind::object values(const PyChartSeries& self) {
    const auto& v = self.inner->values;
    auto a = fresh_array<double>({v.size()});
    // An empty vector may return a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (!v.empty()) std::memcpy(a.data, v.data(), v.size() * sizeof(double));
    // A member of a local object is not moved implicitly on return, so the move is spelled out.
    return std::move(a.array);
}

std::size_t first_valid(const PyChartSeries& self) { return self.inner->first_valid; }

// Returns a new reference. Values {0, 0, 5.5} with first_valid 2 become [None, None, 5.5]; when
// first_valid equals the length, each entry is None.
PyObject* to_list(const PyChartSeries& self) {
    const auto& v = self.inner->values;
    // The owning object frees the half-filled list if the loop throws; CPython allows slots that
    // are still null when it destroys a list.
    nanobind::object list = nanobind::steal(PyList_New(static_cast<Py_ssize_t>(v.size())));
    if (!list.is_valid()) throw ErrorAlreadySet{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The list will own one reference per slot, so None needs a counted reference just as a
        // new float does.
        PyObject* item = i < self.inner->first_valid ? Py_NewRef(Py_None) : PyFloat_FromDouble(v[i]);
        if (!item) throw ErrorAlreadySet{};
        // PyList_SET_ITEM steals the reference, so item is not released here. It neither checks
        // bounds nor drops an old entry, which suits only a freshly made list.
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), item);
    }
    // Ownership passes to the caller; without release the destructor would drop the list on
    // return.
    return list.release().ptr();
}

// A property of a multi-line result: a ChartSeries sharing the stored line.
template <class T, auto Member>
PyChartSeries line(const T& self) {
    // The aliasing constructor points at the member but shares ownership of the whole record. The
    // line therefore stays valid after the Python record is gone, and keeps the record's other
    // lines in memory too.
    return PyChartSeries(std::shared_ptr<const chart::ChartSeries>(self.inner, &((*self.inner).*Member)));
}

constexpr const char* ADX_DOC = "Aligned +DI, -DI, DX and ADX, each with its own warmup metadata.";
constexpr const char* VOLUME_BARS_DOC = "Raw volume and the per-bar direction relative to the open.";
constexpr const char* BOLLINGER_DOC = "Bollinger middle, upper, and lower bands aligned with input closes.";
constexpr const char* KELTNER_DOC = "Modern EMA-close center and Wilder-ATR envelopes, with shared warmup.";
constexpr const char* KD_DOC = "Taiwan stochastic oscillator lines aligned with input bars.";
constexpr const char* MACD_DOC = "MACD line, signal, and histogram aligned with input closes.";

// The elements are one byte wide, so the element count is also the byte count for memcpy. There is
// no warmup index here.
nanobind::object direction(const PyVolumeBars& self) {
    const auto& d = self.inner->direction;
    auto a = fresh_array<std::int8_t>({d.size()});
    if (!d.empty()) std::memcpy(a.data, d.data(), d.size());
    return std::move(a.array);
}

}  // namespace chart_series_binding

// The object holds a shared pointer to C++ data and no Python reference, so it cannot form a
// reference cycle; the same holds for the records below.
PyTypeObject* PyChartSeries::create_type() {
    namespace b = chart_series_binding;
    return ClassBuilder<PyChartSeries>(b::CHART_SERIES_DOC)
        .property<&b::values>("values", b::VALUES_DOC)
        .property<&b::first_valid>("first_valid", b::FIRST_VALID_DOC)
        .method<&b::to_list>(b::TO_LIST_DOC)
        .without_gc()
        .create();
}

// The lines do not start together: with period 14 the documented first indexes are 14 for dx and
// 27 for adx, so use each line's own first_valid.
PyTypeObject* PyAdx::create_type() {
    namespace b = chart_series_binding;
    using chart::Adx;
    return ClassBuilder<PyAdx>(b::ADX_DOC)
        .property<&b::line<PyAdx, &Adx::plus_di>>(
            "plus_di", "Copy of positive directional indicator, valid from index period.")
        .property<&b::line<PyAdx, &Adx::minus_di>>(
            "minus_di", "Copy of negative directional indicator, valid from index period.")
        .property<&b::line<PyAdx, &Adx::dx>>("dx", "Copy of directional index, valid from index period.")
        .property<&b::line<PyAdx, &Adx::adx>>("adx", "Copy of Wilder-smoothed DX, valid from index 2*period-1.")
        .without_gc()
        .create();
}

PyTypeObject* PyVolumeBars::create_type() {
    namespace b = chart_series_binding;
    return ClassBuilder<PyVolumeBars>(b::VOLUME_BARS_DOC)
        .property<&b::line<PyVolumeBars, &chart::VolumeBars::volume>>(
            "volume", "Raw nonnegative volume, aligned with input bars.")
        .property<&b::direction>("direction", "Per-bar direction: -1 for down, 0 for flat, 1 for up.")
        .without_gc()
        .create();
}

// Population deviation divides by n: closes 1 to 5 have mean 3 and deviation 1.414, so a
// multiplier of 2 gives bands near 5.83 and 0.17.
PyTypeObject* PyBollingerBands::create_type() {
    namespace b = chart_series_binding;
    using chart::BollingerBands;
    return ClassBuilder<PyBollingerBands>(b::BOLLINGER_DOC)
        .property<&b::line<PyBollingerBands, &BollingerBands::middle>>("middle", "Rolling arithmetic mean.")
        .property<&b::line<PyBollingerBands, &BollingerBands::upper>>(
            "upper", "Middle plus population standard deviation times the multiplier.")
        .property<&b::line<PyBollingerBands, &BollingerBands::lower>>(
            "lower", "Middle minus population standard deviation times the multiplier.")
        .without_gc()
        .create();
}

PyTypeObject* PyKeltnerChannels::create_type() {
    namespace b = chart_series_binding;
    using chart::KeltnerChannels;
    return ClassBuilder<PyKeltnerChannels>(b::KELTNER_DOC)
        .property<&b::line<PyKeltnerChannels, &KeltnerChannels::center>>(
            "center", "EMA of closes, preserving the existing arithmetic seed.")
        .property<&b::line<PyKeltnerChannels, &KeltnerChannels::upper>>(
            "upper", "Center plus the multiplier times Wilder ATR.")
        .property<&b::line<PyKeltnerChannels, &KeltnerChannels::lower>>(
            "lower", "Center minus the multiplier times Wilder ATR.")
        .without_gc()
        .create();
}

PyTypeObject* PyKd::create_type() {
    namespace b = chart_series_binding;
    using chart::Kd;
    return ClassBuilder<PyKd>(b::KD_DOC)
        .property<&b::line<PyKd, &Kd::rsv>>("rsv", "Raw stochastic value, with a flat range set to 50.")
        .property<&b::line<PyKd, &Kd::k>>("k", "Smoothed K line, seeded at 50.")
        .property<&b::line<PyKd, &Kd::d>>("d", "Smoothed D line, seeded at 50.")
        .without_gc()
        .create();
}

// Here b::line is the getter template and Macd::line a data member, hence the qualified names.
PyTypeObject* PyMacd::create_type() {
    namespace b = chart_series_binding;
    using chart::Macd;
    return ClassBuilder<PyMacd>(b::MACD_DOC)
        .property<&b::line<PyMacd, &Macd::line>>("line", "Difference between SMA-seeded fast and slow EMAs.")
        .property<&b::line<PyMacd, &Macd::signal>>("signal", "SMA-seeded EMA of valid MACD line values.")
        .property<&b::line<PyMacd, &Macd::histogram>>("histogram", "Line minus signal.")
        .without_gc()
        .create();
}

}  // namespace orvane::py
