// The Python DiscountingBondEngine (submodule `pricingengines`): the one
// engine bonds accept, with what Bond.set_engine copies or compares.
#pragma once

#include <Python.h>

#include <memory>
#include <optional>

#include "core/patterns/handle.hpp"
#include "core/pricingengines/bond/discounting_bond_engine.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"

namespace orvane::py {

struct PyDiscountingBondEngine {
    static constexpr const char* python_module = "orvane.pricingengines";
    static constexpr const char* python_name = "DiscountingBondEngine";
    static PyTypeObject* create_type();

    // Installed on every bond attached to this object.
    std::shared_ptr<DiscountingBondEngine> engine;
    // Compared by identity with a bond's.
    std::shared_ptr<Settings> settings;
    // Shares its link with the engine's copy.
    Handle<YieldTermStructure> curve;
    std::optional<bool> include_settlement_date_flows;
};

}  // namespace orvane::py
