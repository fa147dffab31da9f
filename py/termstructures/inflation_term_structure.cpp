/*
 * Exposes the two inflation curve bases to Python as thin wrappers over core curves. A bound
 * function receives the Python-side struct and hands a lambda to query, which follows the struct's
 * handle to the core curve and runs the lambda under the date guard, so no curve state is kept on
 * this side. Operations that both kinds of curve share are templates on the wrapper type, while
 * the base date and the rate reads are written once per kind. The two create_type functions then
 * attach these functions to their classes, without a constructor, because concrete curves arrive
 * as bound subclasses.
 */
#include "py/termstructures/inflation_term_structure.hpp"

#include <memory>
#include <optional>

#include "py/termstructures/seasonality.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace inflation_term_structure_binding {

// Holds plain prose with no signature line, unlike the method texts below, because the class has
// no constructor whose arguments could be shown.
constexpr const char* ZERO_CLASS_DOC = R"(The shared base of every zero-coupon inflation curve.

It answers the zero-coupon inflation rate in a year-fraction and a date form,
the base date, the fixing frequency and the seasonality correction the curve
carries. The date form snaps its date to the first day of its inflation
period and is the only form that applies a seasonality. It has no
constructor of its own: curves are built through its subclasses, and
ZeroInflationIndex.link_to takes any of them.)";

constexpr const char* YOY_CLASS_DOC = R"(The shared base of every year-on-year inflation curve.

It answers the year-on-year inflation rate in a year-fraction and a date
form, the base date and base rate, the fixing frequency and the seasonality
correction the curve carries. The date form snaps its date to the first day
of its inflation period and is the only form that applies a seasonality. It
has no constructor of its own: curves are built through its subclasses, and
YoYInflationIndex.link_to takes any of them.)";

// CPython takes the text before the "--" line as the method's signature and the rest as its help
// text. The first line must therefore start with the bound name, and the "--" and blank line must
// stay as they are, or the signature shows up as ordinary prose.
constexpr const char* ZERO_BASE_DATE_DOC = R"(base_date($self)
--

Return the base date, the last date whose fixing is known.

It normally precedes the reference date, so its year fraction is negative. A
curve whose base date follows its index's fixings bootstraps first.

Returns:
    Date: The base date.

Raises:
    OrvaneError: If the bootstrap that sets the base date fails.)";

constexpr const char* YOY_BASE_DATE_DOC = R"(base_date($self)
--

Return the base date, the last date whose fixing is known.

Returns:
    Date: The base date.)";

constexpr const char* BASE_RATE_DOC = R"(base_rate($self)
--

Return the base rate: the rate observed over the period ending on the base
date, which the first node carries.

Returns:
    float: The base rate.

Raises:
    OrvaneError: If the curve has no base rate.)";

constexpr const char* FREQUENCY_DOC = R"(frequency($self)
--

Return the fixing frequency of the index the curve describes.

Returns:
    Frequency: The frequency.)";

// The default written in this signature is only text. The value really used comes from
// value_or(false) in zero_rate, so the two have to be changed together.
constexpr const char* ZERO_RATE_DOC = R"(zero_rate($self, t, extrapolate=False)
--

Return the zero-coupon inflation rate at year-fraction t.

No seasonality, lag or period logic applies.

Args:
    t (float): The year fraction from the reference date, in the curve's own
        day count; negative for the base period.
    extrapolate (bool): Whether to answer past the curve's last time.

Returns:
    float: The zero-coupon inflation rate.

Raises:
    OrvaneError: If t is not a number, lies before the base date's time, or
        past the last time without extrapolation.)";

constexpr const char* ZERO_RATE_DATE_DOC = R"(zero_rate_date($self, date, extrapolate=False)
--

Return the zero-coupon inflation rate of the inflation period holding date.

The date is moved to the first day of its inflation period, read on the
curve, and corrected by the installed seasonality at the date itself.

Args:
    date (Date): The date read.
    extrapolate (bool): Whether to answer past the curve's last date.

Returns:
    float: The zero-coupon inflation rate.

Raises:
    OrvaneError: If the period starts before the base date, or after the
        last date without extrapolation.)";

constexpr const char* YOY_RATE_DOC = R"(yoy_rate($self, t, extrapolate=False)
--

Return the year-on-year inflation rate at year-fraction t.

No seasonality, lag or period logic applies.

Args:
    t (float): The year fraction from the reference date, in the curve's own
        day count; negative for the base period.
    extrapolate (bool): Whether to answer past the curve's last time.

Returns:
    float: The year-on-year inflation rate.

Raises:
    OrvaneError: If t is not a number, lies before the base date's time, or
        past the last time without extrapolation.)";

constexpr const char* YOY_RATE_DATE_DOC = R"(yoy_rate_date($self, date, extrapolate=False)
--

Return the year-on-year inflation rate of the inflation period holding date.

The date is moved to the first day of its inflation period, read on the
curve, and corrected by the installed seasonality at the date itself.

Args:
    date (Date): The date read.
    extrapolate (bool): Whether to answer past the curve's last date.

Returns:
    float: The year-on-year inflation rate.

Raises:
    OrvaneError: If the period starts before the base date, or after the
        last date without extrapolation, or a Kerkhof correction is
        installed.)";

constexpr const char* HAS_SEASONALITY_DOC = R"(has_seasonality($self)
--

Return whether a seasonality correction is installed.

Returns:
    bool: True when one is installed.)";

constexpr const char* SET_SEASONALITY_DOC = R"(set_seasonality($self, seasonality)
--

Install a seasonality correction, or clear it with None.

A KerkhofSeasonality installs its Kerkhof correction. The correction is
checked against the curve; a refused one leaves the curve as it was.

Args:
    seasonality (MultiplicativePriceSeasonality | None): The correction.

Raises:
    OrvaneError: If the correction is inconsistent with the curve.)";

using SeasonalityArg = std::optional<Ref<PyMultiplicativePriceSeasonality>>;

// Every query reads the live curve; date steps that leave 1901-2199 (or a
// null date) stop as OrvaneError.
template <class S, class F>
decltype(auto) query(const S& self, F&& f) {
    // The link is followed inside the guarded lambda, so both reading the handle and running f are
    // covered. Using decltype(auto) here and on the inner lambda passes on exactly what f returns,
    // which lets one function serve getters that return a value and set_seasonality, which returns
    // nothing.
    return guarded_date_call([&]() -> decltype(auto) { return f(*self.handle.current_link()); });
}

template <class S>
bool has_seasonality(const S& self) {
    // The lambda takes the common core base, to which both the zero-coupon and the year-on-year
    // curve convert, so S only decides which handle is followed.
    return query(self, [](const InflationTermStructure& c) { return c.has_seasonality(); });
}

template <class S>
void set_seasonality(const S& self, SeasonalityArg seasonality) {
    // None arrives as an empty optional and becomes a null pointer, which is how the core is told
    // to clear the correction. Otherwise installed() picks the core object to use, so a Kerkhof
    // seasonality can supply its own correction instead of the plain multiplicative one.
    std::shared_ptr<const Seasonality> correction = seasonality ? (*seasonality)->installed() : nullptr;
    // The capture is by reference and the pointer is moved out, which is sound because query runs
    // its lambda once; a second run would pass null and clear the correction. The change is made
    // on the core curve, not on the Python object, so other holders of that curve see it too.
    query(self, [&](const InflationTermStructure& c) { c.set_seasonality(std::move(correction)); });
}

template <class S>
PyFrequency frequency(const S& self) {
    // Only the core read runs inside query; the result is then turned into the Python enumeration.
    return frequency_from_inner(query(self, [](const InflationTermStructure& c) { return c.frequency(); }));
}

PyDate zero_base_date(const PyZeroInflationTermStructure& self) {
    // This read may have to bootstrap the curve first, when the base date follows the index's
    // fixings, so it goes through try_base_date and can fail. The year-on-year version below reads
    // base_date directly.
    return PyDate{query(self, [](const ZeroInflationTermStructure& c) { return c.try_base_date(); })};
}
double zero_rate(const PyZeroInflationTermStructure& self, double t, Opt<bool> extrapolate) {
    // An omitted extrapolate counts as false, so a time past the last node is refused unless the
    // caller asks for it. The time goes to the curve unchanged.
    return query(self, [&](const ZeroInflationTermStructure& c) { return c.zero_rate(t, extrapolate.value_or(false)); });
}
double zero_rate_date(const PyZeroInflationTermStructure& self, Date date, Opt<bool> extrapolate) {
    return query(self, [&](const ZeroInflationTermStructure& c) {
        // Takes the period route instead of the raw time. With a monthly frequency, 17 May 2024
        // reads the curve at 1 May 2024, while the seasonality is evaluated at 17 May, so two
        // dates in one month can differ only through the correction.
        return c.zero_rate_date(date, extrapolate.value_or(false));
    });
}

PyDate yoy_base_date(const PyYoYInflationTermStructure& self) {
    return PyDate{query(self, [](const YoYInflationTermStructure& c) { return c.base_date(); })};
}
double base_rate(const PyYoYInflationTermStructure& self) {
    return query(self, [](const YoYInflationTermStructure& c) { return c.base_rate(); });
}
double yoy_rate(const PyYoYInflationTermStructure& self, double t, Opt<bool> extrapolate) {
    return query(self, [&](const YoYInflationTermStructure& c) { return c.yoy_rate(t, extrapolate.value_or(false)); });
}
double yoy_rate_date(const PyYoYInflationTermStructure& self, Date date, Opt<bool> extrapolate) {
    return query(self, [&](const YoYInflationTermStructure& c) {
        // Follows the same period route as zero_rate_date, but an installed Kerkhof correction
        // makes this read fail. yoy_rate applies no seasonality and is not affected by it.
        return c.yoy_rate_date(date, extrapolate.value_or(false));
    });
}

}  // namespace inflation_term_structure_binding

PyTypeObject* PyZeroInflationTermStructure::create_type() {
    namespace b = inflation_term_structure_binding;
    using S = PyZeroInflationTermStructure;
    // Without an init call Python code cannot construct the class directly, and subclassable() is
    // what allows the concrete curves to name it as their bound base. The shared templates need
    // the explicit S, because a function template has no single address to bind.
    return ClassBuilder<S>(b::ZERO_CLASS_DOC)
        .subclassable()
        .method<&b::zero_base_date>(b::ZERO_BASE_DATE_DOC)
        .method<&b::frequency<S>>(b::FREQUENCY_DOC)
        .method<&b::zero_rate>(b::ZERO_RATE_DOC)
        .method<&b::zero_rate_date>(b::ZERO_RATE_DATE_DOC)
        .method<&b::has_seasonality<S>>(b::HAS_SEASONALITY_DOC)
        .method<&b::set_seasonality<S>>(b::SET_SEASONALITY_DOC)
        .create();
}

PyTypeObject* PyYoYInflationTermStructure::create_type() {
    namespace b = inflation_term_structure_binding;
    using S = PyYoYInflationTermStructure;
    // Mirrors the zero-coupon table and adds base_rate, which has no zero-coupon counterpart. A
    // query added to both kinds of curve has to be registered in both tables.
    return ClassBuilder<S>(b::YOY_CLASS_DOC)
        .subclassable()
        .method<&b::yoy_base_date>(b::YOY_BASE_DATE_DOC)
        .method<&b::base_rate>(b::BASE_RATE_DOC)
        .method<&b::frequency<S>>(b::FREQUENCY_DOC)
        .method<&b::yoy_rate>(b::YOY_RATE_DOC)
        .method<&b::yoy_rate_date>(b::YOY_RATE_DATE_DOC)
        .method<&b::has_seasonality<S>>(b::HAS_SEASONALITY_DOC)
        .method<&b::set_seasonality<S>>(b::SET_SEASONALITY_DOC)
        .create();
}

}  // namespace orvane::py
