// The Python BlackIborCouponPricer (submodule `cashflows`): one shared core
// pricer that FloatingRateBond.set_coupon_pricer installs on coupons.
#pragma once

#include <Python.h>

#include <memory>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"

namespace orvane::py {

struct PyBlackIborCouponPricer {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "BlackIborCouponPricer";
    static PyTypeObject* create_type();

    // Shared by every coupon it is installed on.
    std::shared_ptr<BlackIborCouponPricer> pricer;
};

}  // namespace orvane::py
