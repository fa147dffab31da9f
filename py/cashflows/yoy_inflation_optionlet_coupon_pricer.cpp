/*
 * Gives Python a pricer class that can be obtained only through three static makers. Each maker
 * fixes one optionlet distribution and forwards its arguments to a common helper, which turns them
 * into core handles and wraps the shared core pricer it gets back. The docstrings double as
 * signatures, so their first lines have to follow the parameters of the C++ functions.
 */
#include "py/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"

#include "py/termstructures/constant_yoy_optionlet_volatility.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace yoy_inflation_optionlet_coupon_pricer_binding {

// The rates leave scaling to the caller: a caplet rate of 0.004 on a nominal of 1,000,000 over
// half a year is 2,000 before discounting. For the swaplet, gearing 2, fixing 0.03 and spread
// 0.005 give 0.065.
constexpr const char* CLASS_DOC =
    R"(Values a capped or floored year-on-year coupon's optionlets off a volatility surface.

The pricer gives a coupon its swaplet rate (gearing times the index fixing
plus the spread) and rates its caplet and floorlet at the effective strikes,
undiscounted and per unit of nominal and accrual. The distribution is chosen
by the static method that builds the pricer: black, unit_displaced or
bachelier; the class itself cannot be called. Coupons given the pricer share
it.)";

// The "name(...)", "--" and blank line at the top follow CPython's text signature convention,
// which inspect.signature reads. A static method has no $self in it.
constexpr const char* BLACK_DOC = R"(black(volatility, nominal_ts=None)
--

Build a pricer rating optionlets with the Black formula (lognormal rate).

Args:
    volatility (ConstantYoYOptionletVolatility): The optionlet volatility.
    nominal_ts (YieldTermStructure | None): The curve discounting the
        swaplet price; the optionlet rates do not read it. None leaves it
        empty.

Returns:
    YoYInflationOptionletCouponPricer: The pricer.

Raises:
    OrvaneError: "volatility surface and nominal curve must share settings"
        when volatility and nominal_ts follow two Settings objects.)";

// With the displacement, a rate of 0.02 and a strike of 0.03 enter the Black formula as 1.02 and
// 1.03. A rate of -0.01 becomes 0.99, so negative rates above -1 can still be valued.
constexpr const char* UNIT_DISPLACED_DOC = R"(unit_displaced(volatility, nominal_ts=None)
--

Build a pricer rating optionlets lognormal in one plus the rate.

It is the Black formula with a displacement of 1.0.

Args:
    volatility (ConstantYoYOptionletVolatility): The optionlet volatility.
    nominal_ts (YieldTermStructure | None): The curve discounting the
        swaplet price; the optionlet rates do not read it. None leaves it
        empty.

Returns:
    YoYInflationOptionletCouponPricer: The pricer.

Raises:
    OrvaneError: "volatility surface and nominal curve must share settings"
        when volatility and nominal_ts follow two Settings objects.)";

// A normal volatility is in absolute rate units: 0.01 means one percentage point a year here, but
// one percent of the rate itself under Black. The number in the surface must therefore be quoted
// for the maker that is used.
constexpr const char* BACHELIER_DOC = R"(bachelier(volatility, nominal_ts=None)
--

Build a pricer rating optionlets with the Bachelier formula (normal rate).

Args:
    volatility (ConstantYoYOptionletVolatility): The optionlet volatility.
    nominal_ts (YieldTermStructure | None): The curve discounting the
        swaplet price; the optionlet rates do not read it. None leaves it
        empty.

Returns:
    YoYInflationOptionletCouponPricer: The pricer.

Raises:
    OrvaneError: "volatility surface and nominal curve must share settings"
        when volatility and nominal_ts follow two Settings objects.)";

// Common path of the three makers, which differ only in the distribution they pass.
PyYoYInflationOptionletCouponPricer make(YoYOptionletDistribution distribution,
                                         const PyConstantYoYOptionletVolatility& volatility,
                                         const Opt<OptionalCurveArg>& nominal_ts) {
    // Without a curve argument the core still receives a handle, an empty one, so there is a
    // single call below for both cases.
    Handle<YieldTermStructure> curve = nominal_ts ? nominal_ts->handle : Handle<YieldTermStructure>::empty();
    return PyYoYInflationOptionletCouponPricer{
        YoYInflationOptionletCouponPricer::make(distribution, volatility.handle(), std::move(curve))};
}

PyYoYInflationOptionletCouponPricer black(const PyConstantYoYOptionletVolatility& volatility,
                                          Opt<OptionalCurveArg> nominal_ts) {
    return make(YoYOptionletDistribution::Black, volatility, nominal_ts);
}
PyYoYInflationOptionletCouponPricer unit_displaced(const PyConstantYoYOptionletVolatility& volatility,
                                                   Opt<OptionalCurveArg> nominal_ts) {
    return make(YoYOptionletDistribution::UnitDisplaced, volatility, nominal_ts);
}
PyYoYInflationOptionletCouponPricer bachelier(const PyConstantYoYOptionletVolatility& volatility,
                                              Opt<OptionalCurveArg> nominal_ts) {
    return make(YoYOptionletDistribution::Bachelier, volatility, nominal_ts);
}

}  // namespace yoy_inflation_optionlet_coupon_pricer_binding

// No constructor is registered, which leaves the static makers as the way to an instance.
PyTypeObject* PyYoYInflationOptionletCouponPricer::create_type() {
    namespace b = yoy_inflation_optionlet_coupon_pricer_binding;
    return ClassBuilder<PyYoYInflationOptionletCouponPricer>(b::CLASS_DOC)
        .static_method<&b::black>(b::BLACK_DOC)
        .static_method<&b::unit_displaced>(b::UNIT_DISPLACED_DOC)
        .static_method<&b::bachelier>(b::BACHELIER_DOC)
        .create();
}

}  // namespace orvane::py
