/*
 * Gives Python one engine class for year-on-year inflation caps and floors, with a static maker
 * per rate distribution. The three makers differ in one enum value and meet in make, which unwraps
 * the index, volatility and nominal curve and builds the core engine. That enum value is fixed
 * from then on, and distribution() reads it back from the engine as the maker's name. The class
 * registers no constructor, so the makers are the way to obtain an instance.
 */
#include "py/pricingengines/yoy_inflation_cap_floor_engine.hpp"

#include "py/indexes/inflation_index.hpp"
#include "py/termstructures/constant_yoy_optionlet_volatility.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace yoy_inflation_cap_floor_engine_binding {

// There is no signature line or -- marker here, unlike the docstrings of the makers, since the
// class cannot be called.
constexpr const char* CLASS_DOC = R"(Prices a year-on-year inflation cap or floor optionlet by optionlet.

Each optionlet's forward is the rate its coupon pays: a published rate as
fixed (the optionlet then pays a known amount); a linearly interpolated
rate blended from its two months' figures, each published or forecast off
the index's curve, only the forecast share carrying volatility; otherwise
the year-on-year rate of the index's curve at the fixing date. Its
standard deviation is the square root of the volatility's total variance
at the fixing date, and its discount the nominal curve's at its payment
date.
The distribution is chosen by the static method that builds the engine:
black, unit_displaced or bachelier; the class itself cannot be called. The
engine observes the index, the volatility and the nominal curve, and one
engine may serve several instruments.)";

// Shared tail of the three maker docstrings, joined to each by the compiler's concatenation of
// adjacent string literals. It opens with two newlines because the raw strings end without one.
// The space before the macro name at each use is needed: written directly after the closing quote,
// the name would be read as a literal suffix and not expanded.
#define ORV_YOY_ENGINE_RAISES                                                                      \
    "\n\nRaises:\n"                                                                                \
    "    OrvaneError: \"volatility surface and index must share settings\"\n"                      \
    "        when volatility moves on another Settings object than index,\n"                       \
    "        \"nominal curve and index must share settings\" when nominal_ts\n"                    \
    "        follows another."

// The closing words name the distribution as distribution() reports it, so a renamed return string
// must be changed here too.
constexpr const char* BLACK_DOC = R"(black(index, volatility, nominal_ts)
--

Build an engine valuing optionlets with the Black formula (lognormal rate).

Args:
    index (YoYInflationIndex): The index giving the forward rates (shared).
    volatility (ConstantYoYOptionletVolatility): The optionlet volatility.
    nominal_ts (YieldTermStructure): The curve discounting the payments.

Returns:
    YoYInflationCapFloorEngine: The engine, of distribution "black".)" ORV_YOY_ENGINE_RAISES;

// With the displacement of 1.0, a forward of 2% against a strike of 3% enters the Black formula as
// 1.02 against 1.03. A forward of -1% becomes 0.99, which still has a logarithm, where the plain
// lognormal form has none.
constexpr const char* UNIT_DISPLACED_DOC = R"(unit_displaced(index, volatility, nominal_ts)
--

Build an engine valuing optionlets lognormal in one plus the rate.

It is the Black formula with a displacement of 1.0, so rates down to -100%
are priced.

Args:
    index (YoYInflationIndex): The index giving the forward rates (shared).
    volatility (ConstantYoYOptionletVolatility): The optionlet volatility.
    nominal_ts (YieldTermStructure): The curve discounting the payments.

Returns:
    YoYInflationCapFloorEngine: The engine, of distribution
        "unit_displaced".)" ORV_YOY_ENGINE_RAISES;

// Under a normal rate the volatility is an absolute rate move, not a fraction of the forward, so a
// figure quoted for black does not carry over.
constexpr const char* BACHELIER_DOC = R"(bachelier(index, volatility, nominal_ts)
--

Build an engine valuing optionlets with the Bachelier formula (normal rate).

Args:
    index (YoYInflationIndex): The index giving the forward rates (shared).
    volatility (ConstantYoYOptionletVolatility): The optionlet volatility.
    nominal_ts (YieldTermStructure): The curve discounting the payments.

Returns:
    YoYInflationCapFloorEngine: The engine, of distribution "bachelier".)" ORV_YOY_ENGINE_RAISES;

#undef ORV_YOY_ENGINE_RAISES

// Placed after the #undef because it does not use the shared Raises text.
constexpr const char* DISTRIBUTION_DOC = R"(distribution($self)
--

Return the distribution the engine values optionlets under.

Returns:
    str: "black", "unit_displaced" or "bachelier".)";

// Common path of the three makers. Having one place that lists the core arguments keeps their
// order the same for the three distributions.
PyYoYInflationCapFloorEngine make(YoYOptionletDistribution distribution, const PyYoYInflationIndex& index,
                                  const PyConstantYoYOptionletVolatility& volatility, const CurveArg& nominal_ts) {
    // The curve argument arrives by const reference, so its handle cannot be moved from here.
    return PyYoYInflationCapFloorEngine{
        YoYInflationCapFloorEngine::make(distribution, index.inner, volatility.handle(), nominal_ts.handle)};
}

PyYoYInflationCapFloorEngine black(const PyYoYInflationIndex& index,
                                   const PyConstantYoYOptionletVolatility& volatility, CurveArg nominal_ts) {
    return make(YoYOptionletDistribution::Black, index, volatility, nominal_ts);
}
PyYoYInflationCapFloorEngine unit_displaced(const PyYoYInflationIndex& index,
                                            const PyConstantYoYOptionletVolatility& volatility, CurveArg nominal_ts) {
    return make(YoYOptionletDistribution::UnitDisplaced, index, volatility, nominal_ts);
}
PyYoYInflationCapFloorEngine bachelier(const PyYoYInflationIndex& index,
                                       const PyConstantYoYOptionletVolatility& volatility, CurveArg nominal_ts) {
    return make(YoYOptionletDistribution::Bachelier, index, volatility, nominal_ts);
}

const char* distribution(const PyYoYInflationCapFloorEngine& self) {
    // No default case is given, so a compiler that checks switches over enums can point out a
    // distribution added later and not listed.
    switch (self.engine->distribution()) {
        case YoYOptionletDistribution::UnitDisplaced:
            return "unit_displaced";
        case YoYOptionletDistribution::Bachelier:
            return "bachelier";
        // Black leaves the switch and takes the return below, which also gives the function a
        // value on its last path.
        case YoYOptionletDistribution::Black:
            break;
    }
    return "black";
}

}  // namespace yoy_inflation_cap_floor_engine_binding

PyTypeObject* PyYoYInflationCapFloorEngine::create_type() {
    namespace b = yoy_inflation_cap_floor_engine_binding;
    // The makers are registered as static methods and return the wrapper by value; with no init
    // call, the class has no constructor of its own.
    return ClassBuilder<PyYoYInflationCapFloorEngine>(b::CLASS_DOC)
        .static_method<&b::black>(b::BLACK_DOC)
        .static_method<&b::unit_displaced>(b::UNIT_DISPLACED_DOC)
        .static_method<&b::bachelier>(b::BACHELIER_DOC)
        .method<&b::distribution>(b::DISTRIBUTION_DOC)
        .create();
}

}  // namespace orvane::py
