// The Python Bond facade (submodule `instruments`): the base class of every
// bond, wrapping one core Bond. It owns the bond guards: every date a bond
// operation needs is computed here first with the guarded arithmetic of
// bond_guards.hpp, and every valuation runs prepare() first, which also
// watches the Settings flags (setting them notifies nobody).
#pragma once

#include <Python.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "core/instruments/bonds/bond.hpp"
#include "core/patterns/handle.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "py/cashflows/leg.hpp"
#include "py/time/calendar.hpp"

namespace orvane::py {

struct PyDiscountingBondEngine;

class PyBond {
public:
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "Bond";
    static PyTypeObject* create_type();

    // The facade of a finished core bond whose calendar is `calendar`'s; no
    // engine, no guard, not frozen; the watched flags read now.
    [[nodiscard]] static PyBond from_inner(std::shared_ptr<Bond> bond, PyCalendar calendar);
    // from_inner with a guard, watching using_at_par_coupons too.
    [[nodiscard]] static PyBond from_floating(std::shared_ptr<Bond> bond, PyCalendar calendar, SharedBondGuard guard);

    [[nodiscard]] const std::shared_ptr<Bond>& bond() const noexcept { return bond_; }
    [[nodiscard]] const PyCalendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] const SharedBondGuard& guard() const noexcept { return guard_; }

    // The settlement date at `date` (default: the evaluation date, else
    // "no evaluation date set"), floored at the issue date; guarded.
    [[nodiscard]] Date settlement_date(std::optional<Date> date) const;
    // The settlement date of the analytics: a given date unchanged ("null
    // analytical date" for the null date), else settlement_date(); then the
    // guard on the live flows and, with accrued_guard, guard_accrued().
    [[nodiscard]] Date analytical_settlement(std::optional<Date> settlement, bool accrued_guard) const;
    // The accrual date of accrued_amount: a given date unchanged ("null
    // accrual date" for the null date), else settlement_date().
    [[nodiscard]] Date accrual_date(std::optional<Date> date) const;
    // The guard on the coupons whose accrued interest at `date` the core adds up.
    void guard_accrued(Date date) const;
    // Run before every cached valuation: settlement date, watched flags, and
    // for a guarded bond the coupons the engine or the settlement will read.
    void prepare(bool force);

    // Bond.set_engine after the argument conversion.
    void set_engine(const PyDiscountingBondEngine& engine);
    void set_frozen(bool frozen) const noexcept { frozen_ = frozen; }

private:
    struct EngineRecord {
        Handle<YieldTermStructure> curve;
        std::optional<bool> include_settlement_date_flows;
    };
    // include_reference_date_events, include_todays_cash_flows and, for a
    // guarded bond, using_at_par_coupons (absent: not watched).
    struct WatchedFlags {
        bool include_reference_date_events = false;
        std::optional<bool> include_todays_cash_flows;
        std::optional<bool> using_at_par_coupons;
        bool operator==(const WatchedFlags&) const = default;
    };

    PyBond(std::shared_ptr<Bond> bond, PyCalendar calendar, SharedBondGuard guard);
    [[nodiscard]] WatchedFlags read_flags() const;
    // Calls the guard on flow i; a core error of the flow tests is raised too.
    void guard_flow(std::size_t i) const { (*guard_)(true, i); }

    std::shared_ptr<Bond> bond_;
    PyCalendar calendar_;
    SharedBondGuard guard_;
    std::optional<EngineRecord> engine_;
    WatchedFlags watched_;
    // Changed by freeze()/unfreeze() under a shared borrow.
    mutable bool frozen_ = false;
};

}  // namespace orvane::py
