// The Python BlackIborCouponPricer (submodule `cashflows`): one shared core
// pricer that FloatingRateBond.set_coupon_pricer installs on coupons.
#pragma once

#include <Python.h>

#include <memory>

#include "core/cashflows/black_ibor_coupon_pricer.hpp"
#include "py/termstructures/moving_optionlet_reference.hpp"

namespace orvane::py {

struct PyBlackIborCouponPricer {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "BlackIborCouponPricer";
    static PyTypeObject* create_type();

    // Shared by every coupon it is installed on.
    std::shared_ptr<BlackIborCouponPricer> pricer;
    // Present only when the pricer was built on an optionlet structure whose
    // reference date follows the evaluation date.
    std::shared_ptr<const MovingOptionletReference> moving_surface;
};

}  // namespace orvane::py
