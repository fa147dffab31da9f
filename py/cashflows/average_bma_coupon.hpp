// The Python averaged BMA coupon (submodule `cashflows`).
#pragma once

#include <Python.h>

#include <memory>

#include "core/cashflows/average_bma_coupon.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Owns its core coupon.
struct PyAverageBMACoupon {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "AverageBMACoupon";
    static PyTypeObject* create_type();

    std::shared_ptr<AverageBMACoupon> inner;
};

}  // namespace orvane::py
