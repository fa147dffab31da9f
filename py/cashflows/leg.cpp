/*
 * Presents core cash flows to Python as a sized, indexable leg whose items report a payment date
 * and an amount. A guard stored on the leg is passed to each flow taken from it, together with the
 * flow's position, so a later amount() call can still run the producer's check on the right flow.
 * The leg functions use the same guard through prepare_leg_analytics(), which checks the surviving
 * flows before a valuation. Without a guard, both paths go straight to the core.
 */
#include "py/cashflows/leg.hpp"

#include <cstdint>

#include "core/cashflows/cash_flows.hpp"
#include "core/settings.hpp"
#include "py/instruments/bond_guards.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"
#include "support/format.hpp"

namespace orvane::py {

namespace leg_binding {

constexpr const char* CASH_FLOW_DOC = R"(One erased flow of a Leg, read-only.

The flow answers what it pays and when, which is all the leg-summing npv()
needs; the concrete coupon accessors stay on the typed coupon classes.)";

constexpr const char* DATE_DOC = R"(date($self)
--

Return the date the flow pays on.

Returns:
    Date: The payment date.)";

constexpr const char* AMOUNT_DOC = R"(amount($self)
--

Return what the flow pays on its date, undiscounted.

Returns:
    float: The undiscounted payment amount.

Raises:
    OrvaneError: On a coupon with no pricer attached, and on whatever
        resolving its fixing reports (a missing history entry, or a forecast
        off an index with no curve linked).)";

constexpr const char* LEG_DOC = R"(A sequence of erased cash flows, built by a leg builder's build().

A leg is indexable and sized, which with the two accessors of CashFlow is
enough to check by hand what npv() sums.)";

constexpr const char* LEN_DOC = R"(__len__($self)
--

Return the number of flows on the leg.

Returns:
    int: The flow count.)";

constexpr const char* GETITEM_DOC = R"(__getitem__($self, index)
--

Return the flow at index, counting from the end when negative.

Args:
    index (int): The position, negative to count from the end.

Returns:
    CashFlow: The flow at that position.

Raises:
    IndexError: If index is out of range.)";

PyDate date(const PyCashFlow& self) { return PyDate{self.flow->date()}; }

double amount(const PyCashFlow& self) {
    // Must come before the amount is computed, so that the guard's own error wins over whatever
    // the core would report for the same flow.
    if (self.guard) (*self.guard)(true, self.position);
    const double value = guarded_date_call([&] { return self.flow->amount(); });
    if (self.guard) return bond_finite(value);
    return value;
}

std::size_t length(const PyLeg& self) { return self.flows.size(); }

// Does no range check of its own; item() must have validated i. The position is stored because a
// flow on its own no longer knows its place in the leg, and the guard needs it.
PyCashFlow at(const PyLeg& self, std::size_t i) { return PyCashFlow{self.flows[i], self.guard, i}; }

PyCashFlow item(const PyLeg& self, std::int64_t index) {
    const auto count = static_cast<std::int64_t>(self.flows.size());
    // With 4 flows, -1 resolves to 3 and -4 to 0, while -5 resolves to -1 and is refused below.
    // The sum cannot overflow, since a negative number is added to a nonnegative count.
    const std::int64_t resolved = index < 0 ? index + count : index;
    // An empty leg refuses every index, as count is 0. The IndexError also has a second job:
    // Python's iteration through the sequence protocol stops on it. The message shows the index as
    // the caller gave it, not the resolved one.
    if (resolved < 0 || resolved >= count)
        throw_error(PyExc_IndexError, fmt("leg index {} out of range for {} flows", index, count));
    return at(self, static_cast<std::size_t>(resolved));
}

// leg[index]: the key as given, converted as the `index` argument.
PyCashFlow subscript(const PyLeg& self, PyObject* key) { return item(self, Arg<std::int64_t>::load(key, "index")); }

// The sequence protocol (iteration) passes resolved, nonnegative positions.
PyCashFlow sequence_item(const PyLeg& self, Py_ssize_t i) { return item(self, static_cast<std::int64_t>(i)); }

}  // namespace leg_binding

namespace {

void guard_live_flows(const PyLeg& leg, const Settings& settings, std::optional<bool> include_settlement_date_flows,
                      std::optional<Date> settlement_date) {
    // Unguarded legs leave here, so the occurrence tests below cost them nothing.
    if (!leg.guard || leg.flows.empty()) return;
    for (std::size_t i = 0; i < leg.flows.size(); ++i) {
        const CashFlow& flow = *leg.flows[i];
        // A flow is skipped when it has already occurred or trades ex-coupon at the settlement
        // date. If the first flow of three is paid, the guard runs for positions 1 and 2 only, so
        // a problem in the paid flow does not block the valuation.
        const bool skip = guarded_date_call([&] {
            return flow.has_occurred(settings, settlement_date, include_settlement_date_flows) ||
                   flow.trading_ex_coupon(settings, settlement_date);
        });
        // Stands outside guarded_date_call() because the guard throws a finished error itself. The
        // first failing flow ends the loop.
        if (!skip) (*leg.guard)(true, i);
    }
}

}  // namespace

void prepare_leg_analytics(const PyLeg& leg, const Settings& settings,
                           std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date) {
    // Applies to unguarded legs too, and runs first because the loop after it decides with these
    // settings which flows are still alive.
    CashFlows::require_index_settings(leg.flows, settings);
    guard_live_flows(leg, settings, include_settlement_date_flows, settlement_date);
}

PyTypeObject* PyCashFlow::create_type() {
    namespace b = leg_binding;
    // Neither this class nor the leg registers an initialiser; their objects are made by C++ code
    // such as item().
    return ClassBuilder<PyCashFlow>(b::CASH_FLOW_DOC)
        .method<&b::date>(b::DATE_DOC)
        .method<&b::amount>(b::AMOUNT_DOC)
        .create();
}

PyTypeObject* PyLeg::create_type() {
    namespace b = leg_binding;
    // The length is registered for both the sequence and the mapping protocol, and item access
    // likewise: leg[i] arrives through the mapping slot, iteration through the sequence slot. Both
    // end in item(), so they share one range check.
    return ClassBuilder<PyLeg>(b::LEG_DOC)
        .method<&b::length>(b::LEN_DOC)
        .method<&b::item>(b::GETITEM_DOC)
        .slot(Py_sq_length, reinterpret_cast<void*>(&length_slot<&b::length>))
        .slot(Py_mp_length, reinterpret_cast<void*>(&length_slot<&b::length>))
        .slot(Py_mp_subscript, reinterpret_cast<void*>(&subscript_slot<&b::subscript>))
        .slot(Py_sq_item, reinterpret_cast<void*>(&item_slot<&b::sequence_item>))
        .create();
}

}  // namespace orvane::py
