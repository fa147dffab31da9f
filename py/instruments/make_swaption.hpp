// The Python MakeSwaption (submodule `instruments`): a payer vanilla
// swaption on a swap index's swap. The configuration is kept; each build()
// runs a fresh core builder (the core one is consumed by its build), so it
// reads the evaluation date current at that moment.
#pragma once

#include <Python.h>

#include <memory>
#include <optional>

#include "core/indexes/swap_index.hpp"
#include "core/instruments/settlement.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane::py {

// Exactly one of option_tenor and fixing_date is set.
struct PyMakeSwaption {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "MakeSwaption";
    static PyTypeObject* create_type();

    std::shared_ptr<SwapIndex> swap_index;
    std::optional<Period> option_tenor;
    std::optional<Date> fixing_date;
    std::optional<Real> strike;
    Real nominal = 1.0;
    SettlementType settlement_type = SettlementType::Physical;
    SettlementMethod settlement_method = SettlementMethod::PhysicalOTC;
    BusinessDayConvention option_convention = BusinessDayConvention::ModifiedFollowing;
    std::optional<Date> exercise_date;
    // The guarded form of the Python calendar.
    std::optional<Calendar> exercise_calendar;
    std::optional<bool> indexed_coupons;
};

}  // namespace orvane::py
