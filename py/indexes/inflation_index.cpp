/*
 * Exposes price-level and year-on-year inflation indices to Python, along with the enum for
 * interpolating observations. A new index is rebuilt over an empty curve handle that the wrapper
 * keeps, so a later link_to on that handle changes what the core index forecasts from. Reads,
 * stores and forecast queries go through templates shared by both index types and run under
 * guarded_date_call. A ratio index also holds the Python price index it was built from, and reads
 * that index's figures instead of a history of its own.
 */
#include "py/indexes/inflation_index.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "core/indexes/inflation/eu_hicp.hpp"
#include "core/indexes/inflation/uk_hicp.hpp"
#include "core/indexes/inflation/uk_rpi.hpp"
#include "py/settings.hpp"
#include "py/termstructures/inflation_term_structure.hpp"
#include "py/time/date.hpp"
#include "support/format.hpp"

namespace orvane::py {

// The numbers are the values behind the Python names and have to agree with the
// PyCpiInterpolationType enumerators. As an example, halfway through a period whose fixing is 100,
// with 102 for the next, Flat gives 100 and Linear gives 101.
const EnumDef EnumTraits<PyCpiInterpolationType>::def{
    "orvane.indexes",
    "CpiInterpolationType",
    "How an inflation observation interpolates between fixings.\n\n"
    "Flat reads the fixing of the lagged period outright; Linear moves from it\n"
    "towards the next period's fixing by how far the observation date has run\n"
    "into its own period.",
    {{"Flat", 0}, {"Linear", 1}},
};

CpiInterpolationType cpi_interpolation_to_inner(PyCpiInterpolationType t) {
    // Whatever is not Linear becomes Flat, so an enumerator added later would silently turn into
    // Flat until this line handles it.
    return t == PyCpiInterpolationType::Linear ? CpiInterpolationType::Linear : CpiInterpolationType::Flat;
}

namespace inflation_index_binding {

// There is no signature line because the type registers no constructor; its objects come from the
// three static functions.
constexpr const char* ZERO_CLASS_DOC = R"(A price index: one published level per inflation period.

A level is read back from the fixing history of the index's Settings or
forecast off the zero-coupon inflation curve the index is linked to. The
index is built through uk_rpi, uk_hicp or eu_hicp over an empty curve handle,
which link_to fills; history reads work without a curve.)";

// The signature must list the arguments in the order of yoy_new. Several neighbours are plain
// strings, so a swapped pair such as region_name and region_code would raise no type error. Region
// "UK" with family "RPI" gives the name "UK RPI".
constexpr const char* YOY_CLASS_DOC =
    R"(YoYInflationIndex(family_name, region_name, region_code, revised, frequency, availability_lag, currency_name, currency_code, currency_numeric_code, currency_symbol, currency_fraction_symbol, currency_fractions_per_unit, settings)
--

A year-on-year inflation index: one published rate per inflation period.

The constructor builds the quoted form, published as a rate in its own right
with its own history; from_underlying builds the ratio form, whose rate is
the ratio of two fixings of a price index a year apart and which owns no
history. Forecasts come off the year-on-year curve the index is linked to;
the index starts over an empty curve handle, which link_to fills.

Args:
    family_name (str): The index family; the name is the region name, one
        blank and the family name.
    region_name (str): The region name.
    region_code (str): The region code.
    revised (bool): Whether published figures are revised.
    frequency (Frequency): The publication frequency.
    availability_lag (Period): How long after a period's start its figure is
        published.
    currency_name (str): The currency name.
    currency_code (str): The ISO currency code.
    currency_numeric_code (int): The ISO numeric currency code.
    currency_symbol (str): The currency symbol.
    currency_fraction_symbol (str): The symbol of the currency's fraction.
    currency_fractions_per_unit (int): The fractions in one unit.
    settings (Settings): The evaluation date and the fixing history.)";

constexpr const char* UK_RPI_DOC = R"(uk_rpi(settings)
--

Return the UK Retail Price Index: monthly, one-month availability lag.

Args:
    settings (Settings): The evaluation date and the fixing history.

Returns:
    ZeroInflationIndex: UK RPI over an empty curve handle.)";

constexpr const char* EU_HICP_DOC = R"(eu_hicp(settings)
--

Return the euro-area harmonised index of consumer prices: monthly, one-month availability lag.

Args:
    settings (Settings): The evaluation date and the fixing history.

Returns:
    ZeroInflationIndex: EU HICP over an empty curve handle.)";

constexpr const char* UK_HICP_DOC = R"(uk_hicp(settings)
--

Return the UK harmonised index of consumer prices: monthly, one-month availability lag.

Args:
    settings (Settings): The evaluation date and the fixing history.

Returns:
    ZeroInflationIndex: UK HICP over an empty curve handle.)";

// With figures of 103 for a period and 100 a year earlier, the rate is 103 / 100 - 1 = 0.03. Over
// "UK RPI" the family name becomes "YYR_RPI", so the ratio index has a name, and hence a fixing
// key, different from its underlying's.
constexpr const char* FROM_UNDERLYING_DOC = R"(from_underlying(underlying)
--

Return the ratio form over a price index.

Its family name is "YYR_" followed by the underlying's; every other field and
the Settings are the underlying's. Its rate for a period is the underlying's
figure for that period over its figure a year earlier, minus 1; fixings
belong on the underlying.

Args:
    underlying (ZeroInflationIndex): The price index; kept, and returned by
        underlying_index().

Returns:
    YoYInflationIndex: The ratio index over an empty curve handle.)";

constexpr const char* NAME_DOC = R"(name($self)
--

Return the index name, under which its fixings are stored.

Returns:
    str: The region name, one blank and the family name (e.g. "UK RPI").)";

// The period decides the answer, not the day: for a monthly index, 3 March and 28 March read the
// same figure, the one stored for 1 March.
constexpr const char* ZERO_FIXING_DOC = R"(fixing($self, fixing_date, forecast_todays_fixing=False)
--

Return the index level of the inflation period holding fixing_date.

History is the figure stored for the period's first day; a forecast is the
base-date fixing of the linked curve compounded at its zero rate.

Args:
    fixing_date (Date): The date read.
    forecast_todays_fixing (bool): Accepted; it has no effect.

Returns:
    float: The index level.

Raises:
    OrvaneError: If no evaluation date is set, a figure of the history is
        missing, the index is not linked when a forecast is needed, the
        curve's base date needs a forecast itself, or the curve refuses.)";

constexpr const char* YOY_FIXING_DOC = R"(fixing($self, fixing_date, forecast_todays_fixing=False)
--

Return the year-on-year rate of the inflation period holding fixing_date.

History is the stored figure (the ratio form: the underlying's figures a
year apart); a forecast is the linked curve's rate at the period's first day.

Args:
    fixing_date (Date): The date read.
    forecast_todays_fixing (bool): Accepted; it has no effect.

Returns:
    float: The year-on-year rate.

Raises:
    OrvaneError: If no evaluation date is set, a figure of the history is
        missing, the index is not linked when a forecast is needed, or the
        curve refuses.)";

// For a monthly index, a level given for 15 March is written to all 31 days of that month. Adding
// the same figure again is allowed; a different figure on any one of those days rejects the whole
// call.
constexpr const char* ZERO_ADD_FIXING_DOC = R"(add_fixing($self, fixing_date, value)
--

Store a published level on every day of the inflation period holding fixing_date.

It is stored under the index name in the Settings, all or nothing, and the
observers of that name are told.

Args:
    fixing_date (Date): A date of the period.
    value (float): The level, finite.

Raises:
    OrvaneError: If value is not finite, or a day of the period already holds
        a different figure; nothing is stored then.)";

// On a ratio index the call can succeed and still leave `fixing` unchanged, since that form reads
// the underlying's history.
constexpr const char* YOY_ADD_FIXING_DOC = R"(add_fixing($self, fixing_date, value)
--

Store a published rate on every day of the inflation period holding fixing_date.

It is stored under the index name in the Settings, all or nothing. A ratio
index never reads figures stored under its own name: its fixings belong on
the underlying.

Args:
    fixing_date (Date): A date of the period.
    value (float): The rate, finite.

Raises:
    OrvaneError: If value is not finite, or a day of the period already holds
        a different figure; nothing is stored then.)";

// Because the curve itself is kept, relinking the handle inside the Python curve object later does
// not move the index. Another link_to call is needed for that.
constexpr const char* ZERO_LINK_TO_DOC = R"(link_to($self, curve)
--

Forecast off curve from now on.

The index keeps the curve itself, not the curve's handle; everything built
on the index is told. A later call moves the index to another curve.

Args:
    curve (ZeroInflationTermStructure): The zero-coupon inflation curve.

Raises:
    OrvaneError: "index and forwarding curve must share settings" when the
        curve follows another Settings object than the index (a moving
        curve, or one built over helpers on another); the index keeps its
        curve then.)";

constexpr const char* YOY_LINK_TO_DOC = R"(link_to($self, curve)
--

Forecast off curve from now on.

The index keeps the curve itself, not the curve's handle; everything built
on the index is told. A later call moves the index to another curve.

Args:
    curve (YoYInflationTermStructure): The year-on-year inflation curve.

Raises:
    OrvaneError: "index and forwarding curve must share settings" when the
        curve follows another Settings object than the index (a moving
        curve, or one built over helpers on another); the index keeps its
        curve then.)";

constexpr const char* NEEDS_FORECAST_DOC = R"(needs_forecast($self, fixing_date)
--

Return whether fixing_date has to be forecast rather than read from history.

With P the inflation period of the date and L the period of the evaluation
date moved back by the availability lag: False when P starts before L, True
when P starts after L ends, and in L True exactly when no figure is stored.
A ratio index answers with its underlying's rule.

Args:
    fixing_date (Date): The date asked about.

Returns:
    bool: True when a forecast is needed.

Raises:
    OrvaneError: If no evaluation date is set.)";

constexpr const char* LAST_FIXING_DATE_DOC = R"(last_fixing_date($self)
--

Return the first day of the inflation period of the latest stored figure.

A ratio index answers with its underlying's.

Returns:
    Date: The first day of that period.

Raises:
    OrvaneError: If nothing is stored.)";

constexpr const char* RATIO_DOC = R"(ratio($self)
--

Return whether the index is the ratio form.

Returns:
    bool: True for an index built by from_underlying.)";

// Identity is kept: the result is the same Python object, so linking it or adding fixings to it
// affects what the ratio index reads.
constexpr const char* UNDERLYING_DOC = R"(underlying_index($self)
--

Return the price index of the ratio form.

Returns:
    ZeroInflationIndex | None: The very object given to from_underlying, or
        None for the quoted form.)";

// ---- shared by both indexes --------------------------------------------------

// Period, lag and one-year steps of a date may leave 1901-2199: such a stop
// (and a null date) becomes OrvaneError.
template <class S>
double fixing(const S& self, Date fixing_date, Opt<bool> forecast_todays_fixing) {
    // An omitted flag counts as false. It is still passed on to the core, whose fixing takes it as
    // a parameter.
    return guarded_date_call([&] { return self.inner->fixing(fixing_date, forecast_todays_fixing.value_or(false)); });
}

// A stored NaN would make every later read through it NaN and could never be
// replaced (nothing passes the duplicate test against NaN): refuse it here.
template <class S>
void add_fixing(const S& self, Date fixing_date, double value) {
    // The test comes before the date guard and the store, so a refused value leaves the history as
    // it was. Infinities are turned away along with NaN.
    if (!std::isfinite(value)) throw_plain_error("fixing must be finite");
    // The core spreads the value over the whole period, so finding the period's first and last day
    // is date arithmetic that needs the guard as well.
    guarded_date_call([&] { self.inner->add_fixing(fixing_date, value); });
}

// Take a monthly index with a one-month lag and an evaluation date of 15 March 2024. Moved back,
// that is 15 February, so February is the deciding period: a January date is read from history, a
// March date is forecast, and a February date is forecast only while no figure is stored for it.
template <class S>
bool needs_forecast(const S& self, Date fixing_date) {
    return guarded_date_call([&] { return self.inner->needs_forecast(fixing_date); });
}

// Gives the start of the period, not the last day stored. After a monthly figure for March has
// been added, days up to 31 March hold it, yet the answer is 1 March.
template <class S>
PyDate last_fixing_date(const S& self) {
    return PyDate{guarded_date_call([&] { return self.inner->last_fixing_date(); })};
}

// S can be either wrapper: these shared templates need no more than an `inner` pointer whose core
// type offers the same member.
template <class S>
std::string name(const S& self) {
    return self.inner->name();
}

// ---- ZeroInflationIndex ------------------------------------------------------

// The core index forecasting through a handle on a new empty link.
PyZeroInflationIndex zero_index_over_empty_handle(std::shared_ptr<ZeroInflationIndex> index) {
    PyZeroInflationIndex out;
    // The core index must be given this very `out.curve`. Both then look at one link, which is how
    // linking the wrapper's handle later reaches the core index. Replacing `out.curve` afterwards
    // would cut that connection without any error.
    out.inner = ZeroInflationIndex::with_term_structure(std::move(index), out.curve);
    return out;
}

// The core factory supplies region, frequency and lag; the caller supplies the Settings alone. The
// index can read and store history straight away, but a forecast needs link_to first.
PyZeroInflationIndex uk_rpi(const PySettings& settings) {
    return zero_index_over_empty_handle(UkRpi::make(settings.inner));
}
PyZeroInflationIndex eu_hicp(const PySettings& settings) {
    return zero_index_over_empty_handle(EuHicp::make(settings.inner));
}
PyZeroInflationIndex uk_hicp(const PySettings& settings) {
    return zero_index_over_empty_handle(UkHicp::make(settings.inner));
}

void zero_link_to(const PyZeroInflationIndex& self, const PyZeroInflationTermStructure& curve) {
    // The settings check must come before the relink. If it throws, the handle has not been
    // touched and the index keeps the curve it had.
    self.inner->require_forecast_settings(*curve.handle.current_link());
    // Passes on the curve the handle points to at this moment, not the handle. `self` is const,
    // yet the link behind its handle changes, and `inner` forecasts through that same link.
    self.curve.link_to(curve.handle.current_link());
}

// Prints the index name inside the type name, for example ZeroInflationIndex(UK RPI).
std::string zero_repr(const PyZeroInflationIndex& self) { return fmt("ZeroInflationIndex({})", self.inner->name()); }

// ---- YoYInflationIndex -------------------------------------------------------

PyYoYInflationIndex yoy_index_over_empty_handle(std::shared_ptr<YoYInflationIndex> index, nanobind::object underlying) {
    // Same arrangement as for the price index, with a year-on-year handle and one extra field.
    // `underlying` must be a real Python object in both forms: the price index for the ratio form,
    // None for the quoted form.
    PyYoYInflationIndex out;
    out.inner = YoYInflationIndex::with_term_structure(std::move(index), out.curve);
    out.underlying = std::move(underlying);
    return out;
}

PyYoYInflationIndex yoy_new(std::string family_name, std::string region_name, std::string region_code, bool revised,
                            PyFrequency frequency, const PyPeriod& availability_lag, std::string currency_name,
                            std::string currency_code, std::int32_t currency_numeric_code,
                            std::string currency_symbol, std::string currency_fraction_symbol,
                            std::int32_t currency_fractions_per_unit, const PySettings& settings) {
    // The currency is assembled from its separate fields, in the order of the Currency
    // constructor. The strings are moved, so the parameters must not be read after this statement.
    Currency currency(std::move(currency_name), std::move(currency_code), currency_numeric_code,
                      std::move(currency_symbol), std::move(currency_fraction_symbol), currency_fractions_per_unit);
    auto index = YoYInflationIndex::make(std::move(family_name), Region(std::move(region_name), std::move(region_code)),
                                         revised, frequency_to_inner(frequency), availability_lag.inner,
                                         std::move(currency), settings.inner);
    // None marks the quoted form, and is what underlying_index later returns for it.
    return yoy_index_over_empty_handle(std::move(index), nanobind::none());
}

// The ratio index reads the very core index inside `underlying`, so linking
// that Python object links what the ratio index reads.
PyYoYInflationIndex from_underlying(Ref<PyZeroInflationIndex> underlying) {
    auto index = YoYInflationIndex::from_underlying(underlying->inner);
    // borrow takes a new reference to the caller's object, so the price index stays alive as long
    // as the ratio index does, even if Python code drops its own name for it.
    return yoy_index_over_empty_handle(std::move(index), nanobind::borrow(underlying.object()));
}

// Asks the core index instead of testing `underlying` for None, so the answer follows the form the
// core really built.
bool ratio(const PyYoYInflationIndex& self) { return self.inner->ratio(); }

// Returning the nanobind object by value adds a reference, so the caller's result and the stored
// field are released independently.
nanobind::object underlying_index(const PyYoYInflationIndex& self) { return self.underlying; }

// Links the year-on-year handle of this index alone. A ratio index leaves its underlying's handle
// as it is, so a price index that has to forecast needs its own link_to call.
void yoy_link_to(const PyYoYInflationIndex& self, const PyYoYInflationTermStructure& curve) {
    self.inner->require_forecast_settings(*curve.handle.current_link());
    self.curve.link_to(curve.handle.current_link());
}

std::string yoy_repr(const PyYoYInflationIndex& self) { return fmt("YoYInflationIndex({})", self.inner->name()); }

}  // namespace inflation_index_binding

PyTypeObject* PyZeroInflationIndex::create_type() {
    namespace b = inflation_index_binding;
    using S = PyZeroInflationIndex;
    // Registers no init, which leaves the three static functions as the means of construction
    // offered here. The shared templates are named with S spelled out because a template argument
    // needs one particular instantiation. The repr function is cast to void* since that is how
    // CPython's type slots hold function pointers.
    return ClassBuilder<S>(b::ZERO_CLASS_DOC)
        .static_method<&b::uk_rpi>(b::UK_RPI_DOC)
        .static_method<&b::eu_hicp>(b::EU_HICP_DOC)
        .static_method<&b::uk_hicp>(b::UK_HICP_DOC)
        .method<&b::name<S>>(b::NAME_DOC)
        .method<&b::fixing<S>>(b::ZERO_FIXING_DOC)
        .method<&b::add_fixing<S>>(b::ZERO_ADD_FIXING_DOC)
        .method<&b::zero_link_to>(b::ZERO_LINK_TO_DOC)
        .method<&b::needs_forecast<S>>(b::NEEDS_FORECAST_DOC)
        .method<&b::last_fixing_date<S>>(b::LAST_FIXING_DATE_DOC)
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::zero_repr>))
        .create();
}

PyTypeObject* PyYoYInflationIndex::create_type() {
    namespace b = inflation_index_binding;
    using S = PyYoYInflationIndex;
    // Both ways of building are registered together: init gives the quoted form and
    // from_underlying the ratio form. They produce the same Python type, so callers tell them
    // apart with ratio() or underlying_index(). `fixing` and `add_fixing` are the templates the
    // price index uses, paired here with docstrings that speak of rates instead of levels.
    return ClassBuilder<S>(b::YOY_CLASS_DOC)
        .init<&b::yoy_new>()
        .static_method<&b::from_underlying>(b::FROM_UNDERLYING_DOC)
        .method<&b::name<S>>(b::NAME_DOC)
        .method<&b::ratio>(b::RATIO_DOC)
        .method<&b::underlying_index>(b::UNDERLYING_DOC)
        .method<&b::fixing<S>>(b::YOY_FIXING_DOC)
        .method<&b::add_fixing<S>>(b::YOY_ADD_FIXING_DOC)
        .method<&b::yoy_link_to>(b::YOY_LINK_TO_DOC)
        .method<&b::needs_forecast<S>>(b::NEEDS_FORECAST_DOC)
        .method<&b::last_fixing_date<S>>(b::LAST_FIXING_DATE_DOC)
        .slot(Py_tp_repr, reinterpret_cast<void*>(&repr_slot<&b::yoy_repr>))
        .create();
}

}  // namespace orvane::py
