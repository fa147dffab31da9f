// The Python IborLeg (submodule `cashflows`): an immutable builder of
// floating IBOR coupons over a schedule. Its coupons are rebuilt at every use
// and not exposed; the cap/floor constructors take them through coupons().
#pragma once

#include <Python.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/schedule.hpp"

namespace orvane::py {

struct PyIborLeg {
    static constexpr const char* python_module = "orvane.cashflows";
    static constexpr const char* python_name = "IborLeg";
    static PyTypeObject* create_type();

    // Fresh core coupons from the options set (each only when set), each with
    // its own default Black pricer without volatility; core errors raised.
    [[nodiscard]] std::vector<std::shared_ptr<IborCoupon>> coupons() const;

    Schedule schedule;
    std::shared_ptr<IborIndex> index;
    std::optional<double> notional;
    std::optional<std::uint32_t> fixing_days;
    std::optional<BusinessDayConvention> payment_adjustment;  // core numbering
    std::optional<DayCounter> payment_day_counter;
};

}  // namespace orvane::py
