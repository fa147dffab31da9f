// The Python inflation bootstrap helpers (submodule `termstructures`): the
// bases ZeroInflationHelper and YoYInflationHelper, and the swap helpers
// ZeroCouponInflationSwapHelper and YearOnYearInflationSwapHelper.
#pragma once

#include <Python.h>

#include <memory>
#include <vector>

#include "core/termstructures/inflation/inflation_helper.hpp"
#include "core/termstructures/inflation/year_on_year_inflation_swap_helper.hpp"
#include "core/termstructures/inflation/zero_coupon_inflation_swap_helper.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Hold one shared core helper; the curves read it out of their helper lists.
struct PyZeroInflationHelper {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "ZeroInflationHelper";
    static PyTypeObject* create_type();

    std::shared_ptr<ZeroInflationHelper> inner;
};

struct PyYoYInflationHelper {
    static constexpr const char* python_module = "orvane.termstructures";
    static constexpr const char* python_name = "YoYInflationHelper";
    static PyTypeObject* create_type();

    std::shared_ptr<YoYInflationHelper> inner;
};

// The base's helper and a typed reference to the same core helper, through
// which its cached swap is read.
struct PyZeroCouponInflationSwapHelper : PyZeroInflationHelper {
    using bound_base = PyZeroInflationHelper;
    static constexpr const char* python_name = "ZeroCouponInflationSwapHelper";
    static PyTypeObject* create_type();

    std::shared_ptr<ZeroCouponInflationSwapHelper> helper;
};

struct PyYearOnYearInflationSwapHelper : PyYoYInflationHelper {
    using bound_base = PyYoYInflationHelper;
    static constexpr const char* python_name = "YearOnYearInflationSwapHelper";
    static PyTypeObject* create_type();
};

// The core helpers of a list of Python helpers, shared, in order.
std::vector<std::shared_ptr<ZeroInflationHelper>> core_helpers(const std::vector<Ref<PyZeroInflationHelper>>& helpers);
std::vector<std::shared_ptr<YoYInflationHelper>> core_helpers(const std::vector<Ref<PyYoYInflationHelper>>& helpers);

}  // namespace orvane::py
