/*
 * Values a leg on a yield curve for Python callers: as a discounted sum, as the same sum under a
 * zero-rate spread, and in reverse as the spread that reproduces a given value. Each function
 * first checks that the curve and the settings belong together, then resolves its optional
 * arguments, runs prepare_leg_analytics() and only after that enters the core inside
 * guarded_date_call(). This order decides which error a caller sees when several inputs are bad.
 * Nothing is kept between calls, and the entry functions at the end wrap the C++ functions with
 * their docstrings for the module.
 */
#include "py/cashflows/cash_flows.hpp"

#include <cstddef>
#include <memory>
#include <optional>

#include "core/cashflows/cash_flows.hpp"
#include "py/cashflows/leg.hpp"
#include "py/instruments/bond_guards.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace cash_flows_binding {

constexpr const char* NPV_DOC =
    R"(npv(leg, discount_curve, settings, include_settlement_date_flows=None, settlement_date=None, npv_date=None)
--

Return the NPV of leg: every surviving flow discounted on discount_curve.

Args:
    leg (Leg): The erased flows to sum.
    discount_curve (YieldTermStructure): The curve discounting the flows; its
        current target is used.
    settings (Settings): The evaluation context deciding which flows have
        occurred; flows reading an index (floating and inflation coupons)
        must read one built on this very object.
    include_settlement_date_flows (bool | None): Whether a flow paying on the
        settlement date counts; None leaves it to the settings' flags.
    settlement_date (Date | None): The date deciding which flows have
        occurred; None uses the evaluation date.
    npv_date (Date | None): The date the sum is discounted to; None uses the
        settlement date.

Returns:
    float: The discounted sum; exactly 0.0 for an empty leg.

Raises:
    OrvaneError: "leg analytics and discount curve must share settings"
        for a discount_curve that follows another Settings object (one over
        helpers pricing on it), first; "leg analytics and index must share
        settings" for a leg whose flows fix on an index built on another
        Settings object; on a flow or curve lookup failure, and without a
        settlement_date when the evaluation date is unset.)";

constexpr const char* NPV_AT_Z_SPREAD_DOC =
    R"(npv_at_z_spread(leg, discount_curve, z_spread, compounding, frequency, settings, *, include_settlement_date_flows=None, settlement_date=None, npv_date=None)
--

Currency NPV of the surviving leg discounted with a parallel zero-rate spread.)";

// The defaults in this signature are text, while the values used come from the value_or() calls in
// z_spread(), so the two must change together. The keyword-only mark also stands only here, as the
// C++ signature has no counterpart for it.
constexpr const char* Z_SPREAD_DOC =
    R"(z_spread(leg, npv, discount_curve, compounding, frequency, settings, *, include_settlement_date_flows=None, settlement_date=None, npv_date=None, accuracy=1e-10, max_evaluations=100, guess=0.0)
--

Solve the parallel zero-rate spread repricing a leg's currency NPV.)";

// An absent date passes, since None selects a default later on; only a date that was given and is
// null is refused. Both cases raise the same message, so it does not tell which argument was at
// fault.
void check_dates(std::optional<Date> settlement_date, std::optional<Date> npv_date) {
    if (settlement_date && settlement_date->is_null()) throw_plain_error("null analytical date");
    if (npv_date && npv_date->is_null()) throw_plain_error("null analytical date");
}

double npv(const PyLeg& leg, CurveArg discount_curve, const PySettings& settings,
           Opt<std::optional<bool>> include_settlement_date_flows, Opt<std::optional<Date>> settlement_date,
           Opt<std::optional<Date>> npv_date) {
    // Comes before the handle is followed, so a settings mismatch is reported ahead of any error
    // from current_link().
    CashFlows::require_curve_settings(followed_settings(discount_curve.handle), *settings.inner);
    // The local shared pointer keeps this curve alive for the whole call, and the sum uses this
    // one target throughout.
    const std::shared_ptr<YieldTermStructure> curve = discount_curve.handle.current_link();
    const std::optional<bool> include = include_settlement_date_flows.or_none();
    const std::optional<Date> settlement = settlement_date.or_none();
    // Takes the same include and settlement values as the core call below, so the flows the guard
    // checks are chosen by the same rule as the flows that are summed.
    prepare_leg_analytics(leg, *settings.inner, include, settlement);
    const double value = guarded_date_call(
        [&] { return CashFlows::npv(leg.flows, *curve, *settings.inner, include, settlement, npv_date.or_none()); });
    // Only a guarded leg's sum goes through bond_finite(); for other legs the core's number is
    // returned as it is.
    return leg.guard ? bond_finite(value) : value;
}

// Differs from npv() in two ways: the core gets the handle rather than its current target, and the
// result goes through bond_finite() whether or not the leg has a guard.
double npv_at_z_spread(const PyLeg& leg, CurveArg discount_curve, double z_spread, PyCompounding compounding,
                       PyFrequency frequency, const PySettings& settings,
                       Opt<std::optional<bool>> include_settlement_date_flows,
                       Opt<std::optional<Date>> settlement_date, Opt<std::optional<Date>> npv_date) {
    CashFlows::require_curve_settings(followed_settings(discount_curve.handle), *settings.inner);
    // The returned value is dropped; the call is made for the error it can raise, before the dates
    // or the curve's target are looked at.
    bond_finite(z_spread);
    const std::optional<Date> settlement = settlement_date.or_none();
    const std::optional<Date> discount_date = npv_date.or_none();
    check_dates(settlement, discount_date);
    // Only to fail early: the core takes the handle itself.
    (void)discount_curve.handle.current_link();
    const std::optional<bool> include = include_settlement_date_flows.or_none();
    prepare_leg_analytics(leg, *settings.inner, include, settlement);
    return bond_finite(guarded_date_call([&] {
        return CashFlows::npv_at_z_spread(leg.flows, discount_curve.handle, z_spread,
                                          compounding_to_inner(compounding), frequency_to_inner(frequency),
                                          *settings.inner, include, settlement, discount_date);
    }));
}

// Here npv is the target value and the spread is the unknown. A call without the keyword arguments
// searches from 0.0 with a tolerance of 1e-10 and at most 100 evaluations.
double z_spread(const PyLeg& leg, double npv, CurveArg discount_curve, PyCompounding compounding,
                PyFrequency frequency, const PySettings& settings,
                Opt<std::optional<bool>> include_settlement_date_flows, Opt<std::optional<Date>> settlement_date,
                Opt<std::optional<Date>> npv_date, Opt<double> accuracy, Opt<std::size_t> max_evaluations,
                Opt<double> guess) {
    CashFlows::require_curve_settings(followed_settings(discount_curve.handle), *settings.inner);
    bond_finite(npv);
    const double tolerance = accuracy.value_or(1e-10);
    const std::size_t budget = max_evaluations.value_or(100);
    const double start = guess.value_or(0.0);
    // Runs after the defaults are filled in, so it sees exactly the numbers the core solver will
    // receive.
    analytical_solver(budget, tolerance, start);
    const std::optional<Date> settlement = settlement_date.or_none();
    const std::optional<Date> discount_date = npv_date.or_none();
    check_dates(settlement, discount_date);
    (void)discount_curve.handle.current_link();
    const std::optional<bool> include = include_settlement_date_flows.or_none();
    prepare_leg_analytics(leg, *settings.inner, include, settlement);
    return bond_finite(guarded_date_call([&] {
        // The core takes tolerance, budget, start, whereas analytical_solver() takes budget,
        // tolerance, start. The numeric types convert into each other silently, so a swapped pair
        // would still compile.
        return CashFlows::z_spread(leg.flows, npv, discount_curve.handle, compounding_to_inner(compounding),
                                   frequency_to_inner(frequency), *settings.inner, include, settlement,
                                   discount_date, tolerance, budget, start);
    }));
}

}  // namespace cash_flows_binding

// The module argument is ignored; the module name is passed as text instead, and the same holds
// for the other two entries.
PyObject* npv_entry(PyObject*) {
    namespace b = cash_flows_binding;
    return function_entry<&b::npv>(b::NPV_DOC, "orvane.cashflows");
}

PyObject* npv_at_z_spread_entry(PyObject*) {
    namespace b = cash_flows_binding;
    return function_entry<&b::npv_at_z_spread>(b::NPV_AT_Z_SPREAD_DOC, "orvane.cashflows");
}

PyObject* z_spread_entry(PyObject*) {
    namespace b = cash_flows_binding;
    return function_entry<&b::z_spread>(b::Z_SPREAD_DOC, "orvane.cashflows");
}

}  // namespace orvane::py
