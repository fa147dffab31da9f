// The Python inflation swaps (submodule `instruments`):
// ZeroCouponInflationSwap and YearOnYearInflationSwap, lazy instruments
// priced by a DiscountingSwapEngine the caller attaches.
#pragma once

#include <Python.h>

#include <memory>

#include "core/instruments/year_on_year_inflation_swap.hpp"
#include "core/instruments/zero_coupon_inflation_swap.hpp"

namespace orvane::py {

// Each holds its shared core swap; valuation takes the Python object
// exclusively.
struct PyZeroCouponInflationSwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "ZeroCouponInflationSwap";
    static PyTypeObject* create_type();

    std::shared_ptr<ZeroCouponInflationSwap> inner;
};

struct PyYearOnYearInflationSwap {
    static constexpr const char* python_module = "orvane.instruments";
    static constexpr const char* python_name = "YearOnYearInflationSwap";
    static PyTypeObject* create_type();

    std::shared_ptr<YearOnYearInflationSwap> inner;
};

}  // namespace orvane::py
