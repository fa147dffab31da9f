// YieldTermStructure: the interface of every interest-rate curve. A curve
// supplies discount_impl(t); discount factors by date, zero rates and forward
// rates are written once here on top of discount(t), so a curve that replaces
// discount (a bootstrapped curve bringing its nodes up to date first) changes
// all of them at once.
//
// Date forms refuse a date before the reference date with the message of a
// negative time, whatever time the day counter gives it (under 30/360 the day
// before a 31st can map to t = 0).
//
// Every answer is finite or an error naming it: "non-finite discount factor
// at time {}: {}", "non-finite zero rate at time {}: {} (discount factor {})",
// "non-finite forward rate between times {} and {}: {} (discount factors {}
// and {})". A discount factor that underflows (zero or subnormal) carries
// too little of the rate to give it back; a flat curve (flat_rate()) then
// answers its own rate, converted to the asked conventions, instead.
#pragma once

#include <cmath>
#include <optional>

#include "core/time/compounding.hpp"
#include "core/time/interest_rate.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

class Period;

class YieldTermStructure : public TermStructure {
public:
    // The small time step of zero rates at t = 0 and of instantaneous forwards.
    static constexpr Real DT = 0.0001;
    static constexpr Real HALF_DT = 0.00005;

    // The discount factor at t; reached only through discount(), after the
    // range check, so t is finite and not negative.
    [[nodiscard]] virtual Real discount_impl(Real t) const = 0;

    // The concrete curve for the kinds that let callers recognise them
    // (dynamic_cast the result); null by default.
    [[nodiscard]] virtual const YieldTermStructure* as_any() const noexcept { return nullptr; }

    // The one rate of a flat curve, under its own conventions; none by
    // default. Zero and forward rates read it only where a discount factor
    // underflows.
    [[nodiscard]] virtual std::optional<InterestRate> flat_rate() const { return std::nullopt; }

    // check_range_time, then discount_impl, refused unless finite. A
    // replacement must apply the same range check, end with
    // require_finite_discount and keep the default argument.
    [[nodiscard]] virtual Real discount(Real t, bool extrapolate = false) const;
    [[nodiscard]] Real discount_date(Date d, bool extrapolate = false) const;

    // Continuously, simply or periodically compounded zero rate over [0, t]
    // under the curve's day counter; t = 0 reads the rate over DT.
    [[nodiscard]] InterestRate zero_rate(Real t, Compounding compounding, Frequency frequency,
                                         bool extrapolate = false) const;
    // The zero rate from the reference date to d, accrued under `day_counter`.
    [[nodiscard]] InterestRate zero_rate_date(Date d, const DayCounter& day_counter, Compounding compounding,
                                              Frequency frequency, bool extrapolate = false) const;

    // The forward rate between two dates (instantaneous when equal).
    [[nodiscard]] InterestRate forward_rate_between(Date d1, Date d2, const DayCounter& day_counter,
                                                    Compounding compounding, Frequency frequency,
                                                    bool extrapolate = false) const;
    // The forward rate from d over the period p.
    [[nodiscard]] InterestRate forward_rate_period(Date d, const Period& p, const DayCounter& day_counter,
                                                   Compounding compounding, Frequency frequency,
                                                   bool extrapolate = false) const;
    // The forward rate between two times (instantaneous when equal).
    [[nodiscard]] InterestRate forward_rate(Real t1, Real t2, Compounding compounding, Frequency frequency,
                                            bool extrapolate = false) const;

protected:
    YieldTermStructure() = default;

    // df unless it is infinite or NaN: for a replacement of discount().
    [[nodiscard]] static Real require_finite_discount(Real df, Real t) {
        if (!std::isfinite(df)) [[unlikely]]
            fail_non_finite_discount(df, t);
        return df;
    }

private:
    [[noreturn]] static void fail_non_finite_discount(Real df, Real t);
    // time_from_reference(d), refusing a date before the reference date.
    [[nodiscard]] Real time_of_date(Date d) const;
};

}  // namespace orvane
