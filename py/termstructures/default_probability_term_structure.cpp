/*
 * Exposes the queries of a credit curve to Python through one shared base class. A Python call
 * lands in a small free function, which passes a lambda to query(); query() resolves the handle's
 * current curve inside the date guard and runs the lambda on it. The functions hold no state and
 * do no curve arithmetic, so results and range errors come from the core curve. create_type() ties
 * these functions to their docstrings on a subclassable type without a constructor. node_pairs()
 * stands apart from that path and only zips two node lists.
 */
#include "py/termstructures/default_probability_term_structure.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Pairs entries by index and copies them, so the result does not depend on the spans' storage
// afterwards. With three dates and two values, n is 2 and the third date is dropped without an
// error; if either list is empty, so is the result.
std::vector<std::pair<Date, double>> node_pairs(std::span<const Date> dates, std::span<const double> values) {
    // Taking the smaller size keeps both dates[k] and values[k] in range in the loop below.
    const std::size_t n = std::min(dates.size(), values.size());
    std::vector<std::pair<Date, double>> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) out.emplace_back(dates[k], values[k]);
    return out;
}

namespace default_probability_binding {

constexpr const char* CLASS_DOC = R"(The shared base for every credit curve.

It answers survival and default probabilities, the default density and the
hazard rate, each in a year-fraction and a date form. It has no constructor of
its own: curves are built through its subclasses, and a credit curve is passed
to the CDS engines under this type.)";

// The first line, the "--" and the blank line follow the form from which CPython takes a builtin's
// text signature, so keep that layout when editing. The default shown there is only text: it has
// to agree with the value_or(false) in the matching function below.
constexpr const char* SURVIVAL_PROBABILITY_DOC = R"(survival_probability($self, t, extrapolate=False)
--

Return the survival probability from the reference date to year-fraction t.

Args:
    t (float): The year fraction, in the curve's own day count.
    extrapolate (bool): Whether to answer past the curve's max date.

Returns:
    float: The probability of surviving to t.

Raises:
    OrvaneError: If t is past the curve's range and extrapolation is not
        allowed.)";

constexpr const char* SURVIVAL_PROBABILITY_DATE_DOC = R"(survival_probability_date($self, date, extrapolate=False)
--

Return the survival probability from the reference date to date.

Args:
    date (Date): The date survived to.
    extrapolate (bool): Whether to answer past the curve's max date.

Returns:
    float: The survival probability.

Raises:
    OrvaneError: If date is past the curve's range and extrapolation is not
        allowed.)";

constexpr const char* DEFAULT_PROBABILITY_DOC = R"(default_probability($self, t, extrapolate=False)
--

Return the default probability from the reference date to year-fraction t.

Args:
    t (float): The year fraction, in the curve's own day count.
    extrapolate (bool): Whether to answer past the curve's max date.

Returns:
    float: The probability of defaulting by t.

Raises:
    OrvaneError: If t is past the curve's range and extrapolation is not
        allowed.)";

constexpr const char* DEFAULT_PROBABILITY_DATE_DOC = R"(default_probability_date($self, date, extrapolate=False)
--

Return the default probability from the reference date to date.

Args:
    date (Date): The date defaulted by.
    extrapolate (bool): Whether to answer past the curve's max date.

Returns:
    float: The default probability.

Raises:
    OrvaneError: If date is past the curve's range and extrapolation is not
        allowed.)";

constexpr const char* DEFAULT_DENSITY_DOC = R"(default_density($self, t, extrapolate=False)
--

Return the default density at year-fraction t.

Args:
    t (float): The year fraction, in the curve's own day count.
    extrapolate (bool): Whether to answer past the curve's max date.

Returns:
    float: The default density.

Raises:
    OrvaneError: If t is past the curve's range and extrapolation is not
        allowed.)";

constexpr const char* DEFAULT_DENSITY_DATE_DOC = R"(default_density_date($self, date, extrapolate=False)
--

Return the default density at date.

Args:
    date (Date): The date the density is read at.
    extrapolate (bool): Whether to answer past the curve's max date.

Returns:
    float: The default density.

Raises:
    OrvaneError: If date is past the curve's range and extrapolation is not
        allowed.)";

constexpr const char* HAZARD_RATE_DOC = R"(hazard_rate($self, t, extrapolate=False)
--

Return the hazard rate at year-fraction t.

Args:
    t (float): The year fraction, in the curve's own day count.
    extrapolate (bool): Whether to answer past the curve's max date.

Returns:
    float: The hazard rate, as a rate at annual frequency and continuous
        compounding.

Raises:
    OrvaneError: If t is past the curve's range and extrapolation is not
        allowed.)";

constexpr const char* HAZARD_RATE_DATE_DOC = R"(hazard_rate_date($self, date, extrapolate=False)
--

Return the hazard rate at date.

Args:
    date (Date): The date the rate is read at.
    extrapolate (bool): Whether to answer past the curve's max date.

Returns:
    float: The hazard rate, as a rate at annual frequency and continuous
        compounding.

Raises:
    OrvaneError: If date is past the curve's range and extrapolation is not
        allowed.)";

constexpr const char* JUMP_DATES_DOC = R"(jump_dates($self)
--

Return copied jump dates in constructor order.

Returns:
    list[Date]: The dates after which the survival jumps apply.)";

constexpr const char* JUMP_TIMES_DOC = R"(jump_times($self)
--

Return jump times relative to the current reference date.

Returns:
    list[float]: The year fraction of each jump date, in constructor order.)";

// Every query reads the live curve. A moving curve's reference date rolls on
// its calendar at query time; the shared guarded-date rule turns a roll past
// the calendar's known years into OrvaneError.
template <class F>
decltype(auto) query(const PyDefaultProbabilityTermStructure& self, F&& f) {
    // The handle is resolved inside the guarded lambda, on each call, so no curve pointer is
    // cached between queries and an error raised while f runs passes through the guard.
    // decltype(auto) on both levels forwards exactly what f returns, references included, which is
    // why the callbacks below return values and not references into the curve.
    return guarded_date_call([&]() -> decltype(auto) { return f(*self.handle.current_link()); });
}

// An omitted extrapolate becomes false, so survival_probability(2.5) reaches the core curve as
// (2.5, false). No range check happens here; t is handed on unchanged.
double survival_probability(const PyDefaultProbabilityTermStructure& self, double t, Opt<bool> extrapolate) {
    return query(self, [&](const DefaultProbabilityTermStructure& c) {
        return c.survival_probability(t, extrapolate.value_or(false));
    });
}

// The date is passed on as it is. Turning it into a time is left to the curve's own date method,
// so this layer never needs to know the day count.
double survival_probability_date(const PyDefaultProbabilityTermStructure& self, Date date,
                                 Opt<bool> extrapolate) {
    return query(self, [&](const DefaultProbabilityTermStructure& c) {
        return c.survival_probability_date(date, extrapolate.value_or(false));
    });
}

// Asks the curve for its own default probability rather than deriving it here as one minus the
// survival probability, so the core definition stays the single source.
double default_probability(const PyDefaultProbabilityTermStructure& self, double t, Opt<bool> extrapolate) {
    return query(self, [&](const DefaultProbabilityTermStructure& c) {
        return c.default_probability(t, extrapolate.value_or(false));
    });
}

double default_probability_date(const PyDefaultProbabilityTermStructure& self, Date date,
                                Opt<bool> extrapolate) {
    return query(self, [&](const DefaultProbabilityTermStructure& c) {
        return c.default_probability_date(date, extrapolate.value_or(false));
    });
}

// The density is likewise read from the curve, with no finite difference taken at this level.
double default_density(const PyDefaultProbabilityTermStructure& self, double t, Opt<bool> extrapolate) {
    return query(self, [&](const DefaultProbabilityTermStructure& c) {
        return c.default_density(t, extrapolate.value_or(false));
    });
}

double default_density_date(const PyDefaultProbabilityTermStructure& self, Date date,
                            Opt<bool> extrapolate) {
    return query(self, [&](const DefaultProbabilityTermStructure& c) {
        return c.default_density_date(date, extrapolate.value_or(false));
    });
}

// Returns a bare double, which carries no compounding convention with it; the docstring is the
// place where the caller learns how to read the number.
double hazard_rate(const PyDefaultProbabilityTermStructure& self, double t, Opt<bool> extrapolate) {
    return query(self, [&](const DefaultProbabilityTermStructure& c) {
        return c.hazard_rate(t, extrapolate.value_or(false));
    });
}

double hazard_rate_date(const PyDefaultProbabilityTermStructure& self, Date date, Opt<bool> extrapolate) {
    return query(self, [&](const DefaultProbabilityTermStructure& c) {
        return c.hazard_rate_date(date, extrapolate.value_or(false));
    });
}

// Builds a fresh list in the curve's order, so changing it in Python leaves the curve untouched. A
// curve without jumps gives an empty list.
std::vector<PyDate> jump_dates(const PyDefaultProbabilityTermStructure& self) {
    return query(self, [](const DefaultProbabilityTermStructure& c) {
        std::vector<PyDate> out;
        out.reserve(c.jump_dates().size());
        // A core Date has to be wrapped in PyDate to be returned as a Python object; jump_times()
        // needs no such loop because its elements are plain doubles.
        for (const Date d : c.jump_dates()) out.push_back(PyDate{d});
        return out;
    });
}

std::vector<double> jump_times(const PyDefaultProbabilityTermStructure& self) {
    // The lambda has no declared return type, so it returns the vector by value even if the curve
    // hands out a reference. The copy is therefore made inside the guard.
    return query(self, [](const DefaultProbabilityTermStructure& c) { return c.jump_times(); });
}

}  // namespace default_probability_binding

// No init is registered, so this type gets its instances through the concrete curves, and
// subclassable() is what lets those derive from it. A new query needs three things in step: a
// function, a docstring and a method line here. No name string is given in the chain, so keep the
// function name and the docstring's first line equal when renaming.
PyTypeObject* PyDefaultProbabilityTermStructure::create_type() {
    namespace b = default_probability_binding;
    return ClassBuilder<PyDefaultProbabilityTermStructure>(b::CLASS_DOC)
        .subclassable()
        .method<&b::survival_probability>(b::SURVIVAL_PROBABILITY_DOC)
        .method<&b::survival_probability_date>(b::SURVIVAL_PROBABILITY_DATE_DOC)
        .method<&b::default_probability>(b::DEFAULT_PROBABILITY_DOC)
        .method<&b::default_probability_date>(b::DEFAULT_PROBABILITY_DATE_DOC)
        .method<&b::default_density>(b::DEFAULT_DENSITY_DOC)
        .method<&b::default_density_date>(b::DEFAULT_DENSITY_DATE_DOC)
        .method<&b::hazard_rate>(b::HAZARD_RATE_DOC)
        .method<&b::hazard_rate_date>(b::HAZARD_RATE_DATE_DOC)
        .method<&b::jump_dates>(b::JUMP_DATES_DOC)
        .method<&b::jump_times>(b::JUMP_TIMES_DOC)
        .create();
}

}  // namespace orvane::py
