// The Python year-on-year inflation cap/floor (submodule `instruments`):
// YoYInflationCapFloor, a lazy instrument over shared year-on-year coupons
// built by its static constructors, and MakeYoYInflationCapFloor, the market
// builder that stores its configuration and runs a fresh core builder at
// every build().
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/cap_floor.hpp"
#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"

namespace orvane::py {

// Valuation takes the Python object exclusively.
struct PyYoYInflationCapFloor {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "YoYInflationCapFloor";
    static PyTypeObject* create_type();

    std::shared_ptr<YoYInflationCapFloor> inner;
};

struct PyMakeYoYInflationCapFloor {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "MakeYoYInflationCapFloor";
    static PyTypeObject* create_type();

    CapFloorType cap_floor_type;
    std::shared_ptr<YoYInflationIndex> index;
    std::int32_t length;
    Calendar calendar;  // guarded: the schedule and the spot date roll on it
    Period observation_lag;
    CpiInterpolationType interpolation;
    std::shared_ptr<Settings> settings;
    std::optional<double> nominal{};
    std::optional<Date> effective_date{};
    std::optional<DayCounter> payment_day_counter{};
    std::optional<BusinessDayConvention> payment_adjustment{};  // core numbering
    std::optional<std::uint32_t> fixing_days{};
    std::shared_ptr<YoYInflationCapFloorEngine> engine{};  // shared by every build
    bool as_optionlet = false;
    std::optional<Period> forward_start{};
    bool first_caplet_excluded = false;
    std::optional<double> strike{};
    std::optional<Handle<YieldTermStructure>> atm_strike{};
};

}  // namespace orvane::py
