// The Python CashFlow and Leg (submodule `cashflows`): read-only views of
// core cash flows, optionally carrying the guard of the bond that produced
// them.
#pragma once

#include <Python.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "core/cashflows/cash_flow.hpp"
#include "core/time/date.hpp"

namespace orvane {
class Settings;
}

namespace orvane::py {

// A bond guard: called with (single, position) before a coupon amount is
// computed; returns on success, otherwise throws the ready Python error
// (ErrorAlreadySet after setting it, or a plain OrvaneError). single = true
// checks only the flow at position (nothing when it is not one of the
// producer's coupons); single = false checks every coupon.
using BondGuard = std::function<void(bool single, std::size_t position)>;
using SharedBondGuard = std::shared_ptr<const BondGuard>;

// One flow of a Leg.
struct PyCashFlow {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "CashFlow";
    static PyTypeObject* create_type();

    std::shared_ptr<CashFlow> flow;
    SharedBondGuard guard;
    std::size_t position = 0;
};

// The flows of a leg in order, shared with the bond or builder that made them.
struct PyLeg {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "Leg";
    static PyTypeObject* create_type();

    Leg flows;
    SharedBondGuard guard;
};

// Before the leg functions value a leg, in this order: OrvaneError "leg
// analytics and index must share settings" when a flow reads an index held by
// another Settings object than `settings` (which would decide the past on one
// evaluation date and fix on another); then, for a guarded leg, the guard on
// every flow still alive at the settlement date (the evaluation date when
// none is given).
void prepare_leg_analytics(const PyLeg& leg, const Settings& settings,
                           std::optional<bool> include_settlement_date_flows, std::optional<Date> settlement_date);

}  // namespace orvane::py
