/*
 * Lets Python build the engine that discounts a bond's flows on a yield curve. The constructor
 * creates the core engine and stores beside it the settings, curve and flow flag it was built
 * from, so that attaching the engine to a bond can compare or copy them.
 */
#include "py/pricingengines/discounting_bond_engine.hpp"

#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace discounting_bond_engine_binding {

constexpr const char* CLASS_DOC =
    R"(DiscountingBondEngine(discount_curve, settings, include_settlement_date_flows=None)
--

Observable discounting engine, with live curve and explicit retained settings.

One engine may serve several bonds built on the same Settings object; they
share it, and a change of the curve marks all of them stale.

Args:
    discount_curve (YieldTermStructure): The curve every flow is discounted on.
    settings (Settings): The evaluation context; a bond accepts the engine
        only when it holds this very object.
    include_settlement_date_flows (bool | None): Whether a flow paid on the
        curve's reference date counts in the NPV; None leaves the decision to
        the settings' include_reference_date_events.

Raises:
    OrvaneError: "engine and discount curve must share settings" when
        discount_curve follows another Settings object (a curve over helpers
        priced on it, or one whose reference date moves with its evaluation
        date).)";

// The flag has three states: an empty optional defers to the settings, while an explicit False
// excludes the flows whatever the settings say.
PyDiscountingBondEngine engine_new(CurveArg discount_curve, const PySettings& settings,
                                   Opt<std::optional<bool>> include_settlement_date_flows) {
    // Resolved once, so that the engine and the wrapper hold the same choice.
    const std::optional<bool> include = include_settlement_date_flows.or_none();
    // The handle is passed without a move because it is needed again below.
    auto engine = DiscountingBondEngine::make(discount_curve.handle, include, settings.inner);
    // Only now is the curve handle moved; doing so before make would pass the factory a moved-from
    // handle. The settings pointer must be the one given to the engine, since bonds compare it by
    // identity.
    return PyDiscountingBondEngine{std::move(engine), settings.inner, std::move(discount_curve.handle), include};
}

}  // namespace discounting_bond_engine_binding

// Binds only the constructor, so the stored fields serve C++ code and are not Python attributes.
PyTypeObject* PyDiscountingBondEngine::create_type() {
    namespace b = discounting_bond_engine_binding;
    return ClassBuilder<PyDiscountingBondEngine>(b::CLASS_DOC).init<&b::engine_new>().create();
}

}  // namespace orvane::py
