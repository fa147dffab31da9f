/*
 * Lets Python build the engine that values swap legs on one yield curve. The constructor turns a
 * curve and a Settings object into a core engine and keeps nothing else beside it.
 */
#include "py/pricingengines/discounting_swap_engine.hpp"

#include <optional>
#include <utility>

#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace discounting_swap_engine_binding {

// The signature offers two arguments, so the optional inputs that engine_new leaves empty are
// described here as fixed behaviour.
constexpr const char* CLASS_DOC = R"(DiscountingSwapEngine(discount, settings)
--

The engine that discounts every leg of a swap on one yield curve.

It measures each leg's NPV and basis-point value on the curve; a flow on the
settlement date counts as the Settings flags say, and the settlement and NPV
dates are the curve's reference date. One engine may price several swaps,
which then share it. The inflation swaps take it in set_engine and price.

Args:
    discount (YieldTermStructure): The discount curve; later changes of the
        curve are seen.
    settings (Settings): The flags; its evaluation date is never read, so
        over a curve following no Settings an engine on another Settings
        object than the swap's prices as one on the swap's own.

Raises:
    OrvaneError: "engine and discount curve must share settings" when
        discount follows another Settings object (a curve over helpers
        priced on it, or one whose reference date moves with its evaluation
        date).)";

// The curve argument is received by value, which allows its handle to be moved into the factory.
PyDiscountingSwapEngine engine_new(CurveArg discount, const PySettings& settings) {
    // Three optionals are passed empty, and settings must stay after them as the last argument.
    // Filling one would change what the class docstring promises about settlement-date flows or
    // about the dates taken from the curve.
    return PyDiscountingSwapEngine{DiscountingSwapEngine::make(std::move(discount.handle), std::nullopt, std::nullopt,
                                                               std::nullopt, settings.inner)};
}

}  // namespace discounting_swap_engine_binding

// As only a constructor is bound, an engine cannot be switched to another curve or Settings object
// from Python; changes reach it through the curve it already holds.
PyTypeObject* PyDiscountingSwapEngine::create_type() {
    namespace b = discounting_swap_engine_binding;
    return ClassBuilder<PyDiscountingSwapEngine>(b::CLASS_DOC).init<&b::engine_new>().create();
}

}  // namespace orvane::py
