// The Python FixedRateBond and ZeroCouponBond (submodule `instruments`): the
// two plain bond kinds, subclasses of the Bond facade without a guard. Their
// constructors check the amounts and compute every date the core bond will
// need with the guarded bond arithmetic before building it.
#pragma once

#include <Python.h>

#include <optional>

#include "core/time/day_counter.hpp"
#include "py/instruments/bond.hpp"
#include "py/time/date.hpp"

namespace orvane::py {

struct PyFixedRateBond : PyBond {
    using bound_base = PyBond;
    static constexpr const char* python_name = "FixedRateBond";
    static PyTypeObject* create_type();

    PyFixedRateBond(PyBond base, DayCounter accrual_day_counter, std::optional<DayCounter> first_period,
                    PyFrequency coupon_frequency)
        : PyBond(std::move(base)),
          day_counter(std::move(accrual_day_counter)),
          first_period_day_counter(std::move(first_period)),
          frequency(coupon_frequency) {}

    DayCounter day_counter;
    std::optional<DayCounter> first_period_day_counter;
    PyFrequency frequency;
};

struct PyZeroCouponBond : PyBond {
    using bound_base = PyBond;
    static constexpr const char* python_name = "ZeroCouponBond";
    static PyTypeObject* create_type();

    explicit PyZeroCouponBond(PyBond base) : PyBond(std::move(base)) {}
};

}  // namespace orvane::py
