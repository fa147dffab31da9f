// The Python YoYInflationOptionletCouponPricer (submodule `cashflows`): one
// shared core pricer, built only by the static makers black, unit_displaced
// and bachelier, that YoYInflationLeg.capped_floored_coupons installs on its
// coupons.
#pragma once

#include <Python.h>

#include <memory>

#include "core/cashflows/yoy_inflation_optionlet_coupon_pricer.hpp"

namespace orvane::py {

struct PyYoYInflationOptionletCouponPricer {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "YoYInflationOptionletCouponPricer";
    static PyTypeObject* create_type();

    std::shared_ptr<YoYInflationOptionletCouponPricer> pricer;
};

}  // namespace orvane::py
