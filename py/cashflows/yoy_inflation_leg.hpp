// The Python year-on-year inflation leg (submodule `cashflows`):
// YoYInflationCoupon and CappedFlooredYoYInflationCoupon, read-only views of
// core coupons, and YoYInflationLeg, which stores its whole configuration
// and runs a fresh core leg builder in every output method, so coupons are
// never shared between calls.
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/capped_floored_yoy_inflation_coupon.hpp"
#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/cashflows/yoy_inflation_leg.hpp"
#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/time/schedule.hpp"

namespace orvane::py {

struct PyYoYInflationCoupon {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "YoYInflationCoupon";
    static PyTypeObject* create_type();

    std::shared_ptr<YoYInflationCoupon> inner;
};

struct PyCappedFlooredYoYInflationCoupon {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "CappedFlooredYoYInflationCoupon";
    static PyTypeObject* create_type();

    std::shared_ptr<CappedFlooredYoYInflationCoupon> inner;
};

struct PyYoYInflationLeg {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "YoYInflationLeg";
    static PyTypeObject* create_type();

    // A fresh core builder carrying the stored configuration; a list always
    // replaces the scalar of the same name.
    [[nodiscard]] YoYInflationLeg builder() const;

    Schedule schedule;
    Calendar payment_calendar;  // guarded: payment dates roll on it
    std::shared_ptr<YoYInflationIndex> index;
    Period observation_lag;
    CpiInterpolationType interpolation;
    DayCounter payment_day_counter;
    std::optional<double> notional;
    std::optional<std::vector<double>> notionals;
    std::optional<BusinessDayConvention> payment_adjustment;  // core numbering
    std::optional<std::uint32_t> fixing_days;
    std::optional<double> gearing;
    std::optional<std::vector<double>> gearings;
    std::optional<double> spread;
    std::optional<std::vector<double>> spreads;
    std::optional<std::vector<double>> caps;
    std::optional<std::vector<double>> floors;
};

}  // namespace orvane::py
