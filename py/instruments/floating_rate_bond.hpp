// The Python FloatingRateBond (submodule `instruments`): a Bond facade over
// a core floating-rate bond, with the FloatingGuard that re-checks, before
// any coupon amount is computed, every date its fixing or forecast needs at
// the evaluation date of that moment (the core treats a date beyond a
// calendar's tabulated years as a broken precondition).
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/cashflows/ibor_coupon.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/date.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/instruments/bond.hpp"
#include "py/termstructures/moving_optionlet_reference.hpp"
#include "py/time/calendar.hpp"

namespace orvane::py {

// What each coupon's fixing and forecast will need. Holds no results: every
// check re-reads the evaluation date, the settings' flags and the fixings.
class FloatingGuard {
public:
    struct Period {
        Date accrual_start;
        Date accrual_end;
        bool floating;           // gearing not 0
        bool capped_or_floored;  // a cap or a floor on this coupon
    };

    FloatingGuard(std::vector<Period> periods, PyCalendar fixing_calendar, PyCalendar value_calendar,
                  PyCalendar maturity_calendar, std::shared_ptr<IborIndex> index, std::uint32_t fixing_days,
                  BusinessDayConvention fixing_convention)
        : periods_(std::move(periods)),
          fixing_calendar_(std::move(fixing_calendar)),
          value_calendar_(std::move(value_calendar)),
          maturity_calendar_(std::move(maturity_calendar)),
          index_(std::move(index)),
          fixing_days_(fixing_days),
          fixing_convention_(fixing_convention) {}

    // single: only the period at `position` (nothing past the coupons);
    // otherwise every period. fixing_only: the fixing dates alone.
    // Throws the OrvaneError of the first date that cannot be computed.
    void check_inner(bool single, std::size_t position, bool fixing_only) const;

    [[nodiscard]] const std::shared_ptr<IborIndex>& index() const noexcept { return index_; }
    // The Python index the bond was built on: the same core index and the
    // same three calendars with their year bounds.
    [[nodiscard]] PyIborIndex python_index() const;

    void set_moving_surface(std::shared_ptr<const MovingOptionletReference> record) const noexcept {
        moving_surface_ = std::move(record);
    }

private:
    [[nodiscard]] Date fixing_date(const Period& period) const;
    // The dates the index needs to forecast a fixing on `fixing`.
    void check_forecast(const Period& period, Date fixing) const;

    std::vector<Period> periods_;
    PyCalendar fixing_calendar_;
    PyCalendar value_calendar_;
    PyCalendar maturity_calendar_;
    std::shared_ptr<IborIndex> index_;
    std::uint32_t fixing_days_;
    BusinessDayConvention fixing_convention_;
    // Replaced by set_coupon_pricer only.
    mutable std::shared_ptr<const MovingOptionletReference> moving_surface_;
};

struct PyFloatingRateBond : PyBond {
    using bound_base = PyBond;
    static constexpr const char* python_name = "FloatingRateBond";
    static PyTypeObject* create_type();

    PyFloatingRateBond(PyBond base, std::vector<std::shared_ptr<IborCoupon>> coupons,
                       std::shared_ptr<const FloatingGuard> floating_guard)
        : PyBond(std::move(base)), floating_coupons(std::move(coupons)), guard(std::move(floating_guard)) {}

    // One per period; null where the gearing is 0.
    std::vector<std::shared_ptr<IborCoupon>> floating_coupons;
    std::shared_ptr<const FloatingGuard> guard;
};

}  // namespace orvane::py
