/*
 * Derives discount factors, zero rates and forward rates from the one function a curve supplies,
 * discount_impl. Rates take their factors from discount, which checks the range first and
 * finiteness after, then turn the growth between two times into a rate under the asked
 * conventions. When a factor is too small to carry the rate, flat_answer is tried first and works
 * on logarithms instead. A rate that still comes out infinite or NaN is an error, never a result.
 */
#include "core/termstructures/yield/yield_term_structure.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/error.hpp"
#include "core/time/period.hpp"

namespace orvane {

namespace {

// Below the smallest normal double a discount factor has lost digits of the
// rate, and at zero all of them.
bool underflowed(Real df) { return df < std::numeric_limits<Real>::min(); }

// Whether the growth over an interval depends on its length alone.
bool homogeneous(Compounding c) { return c == Compounding::Continuous || c == Compounding::Compounded; }

// The logarithm of the growth of 1 over [0, t] at `rate`: finite where the
// growth itself overflows.
Real log_growth(const InterestRate& rate, Real t) {
    const Real r = rate.rate();
    if (rate.compounding() == Compounding::Continuous) return r * t;
    // Tested before the frequency is read, as simple growth does not use it. log1p keeps the
    // digits of a small r * t that forming 1 + r * t would lose.
    if (InterestRate::simple_over(rate.compounding(), rate.frequency(), t)) return std::log1p(r * t);
    const Real f = frequency_value(rate.frequency());
    // For 5% compounded twice a year over 2 years this is 4 * ln(1.025), about 0.0988.
    return (t * f) * std::log1p(r / f);
}

// The rate under `compounding` at `frequency` that grows 1 by
// exp(log_factor) over tau > 0: the inverse of log_growth.
Real rate_from_log_growth(Real log_factor, Compounding compounding, Frequency frequency, Real tau) {
    if (compounding == Compounding::Continuous) return log_factor / tau;
    // expm1 overflows once log_factor passes about 709, so a simple rate can come out infinite
    // here; flat_answer filters that.
    if (InterestRate::simple_over(compounding, frequency, tau)) return std::expm1(log_factor) / tau;
    const Real f = frequency_value(frequency);
    // Undoes the example in log_growth: expm1(0.0988 / 4) * 2 gives back about 0.05.
    return std::expm1(log_factor / (tau * f)) * f;
}

// A flat curve's rate over [t1, t2], accrued over tau under the asked
// conventions, for where its discount factors underflow. None for any other
// curve, for a tau that is not positive (implied_rate reports it) and for a
// rate that overflows under the asked conventions. Under the curve's own
// conventions the rate itself, when the interval gives it exactly.
std::optional<InterestRate> flat_answer(const YieldTermStructure& curve, const DayCounter& day_counter,
                                        Compounding compounding, Frequency frequency, Real t1, Real t2, Real tau) {
    // Written as a negation so that a NaN tau is turned away too.
    if (!(tau > 0.0)) return std::nullopt;
    const std::optional<InterestRate> flat = curve.flat_rate();
    if (!flat) return std::nullopt;
    // Simple and continuous rates ignore the frequency, so whatever the caller passed is compared
    // as NoFrequency and cannot spoil a match.
    const bool frequency_free = compounding == Compounding::Simple || compounding == Compounding::Continuous;
    const bool same = compounding == flat->compounding() &&
                      (frequency_free ? Frequency::NoFrequency : frequency) == flat->frequency();
    Real r;
    // Returns the stored rate without a rounding trip through logarithms. Simple growth qualifies
    // only from time 0: at 5% simple, growth over [1, 2] is 1.10 / 1.05, or about 4.76%, not 5%.
    if (same && tau == t2 - t1 && (t1 == 0.0 || homogeneous(compounding))) {
        r = flat->rate();
    } else {
        // Where only the length matters, one logarithm avoids the cancellation of subtracting two
        // large ones. Otherwise the start counts: 5% simple over [1, 2] gives ln(1.10) - ln(1.05),
        // about 0.0465.
        const Real log_factor = homogeneous(flat->compounding())
                                    ? log_growth(*flat, t2 - t1)
                                    : log_growth(*flat, t2) - log_growth(*flat, t1);
        r = rate_from_log_growth(log_factor, compounding, frequency, tau);
    }
    // With no answer, callers go on to the rate implied by the discount factors and its own
    // finiteness check.
    if (!std::isfinite(r)) return std::nullopt;
    return InterestRate(day_counter, compounding, frequency, r);
}

// The discount factor is part of the message because a zero one, whose inverse is infinite, is a
// usual cause.
[[noreturn]] void fail_zero_rate(Real t, Real rate, Real df) {
    ORV_FAIL("non-finite zero rate at time {}: {} (discount factor {})", t, rate, df);
}

[[noreturn]] void fail_forward_rate(Real t1, Real t2, Real rate, Real df1, Real df2) {
    ORV_FAIL("non-finite forward rate between times {} and {}: {} (discount factors {} and {})", t1, t2, rate, df1,
             df2);
}

}  // namespace

Real YieldTermStructure::time_of_date(Date d) const {
    // Computed before the check because the error message prints it.
    const Real t = time_from_reference(d);
    // A day counter can put a date before the reference date at t >= 0.
    ORV_REQUIRE(d >= reference_date(), "negative time ({}) given", t);
    return t;
}

void YieldTermStructure::fail_non_finite_discount(Real df, Real t) {
    ORV_FAIL("non-finite discount factor at time {}: {}", t, df);
}

// A zero or subnormal factor is finite and passes, so code that divides by the result has to deal
// with underflow itself, as the rate methods below do.
Real YieldTermStructure::discount(Real t, bool extrapolate) const {
    check_range_time(t, extrapolate);
    return require_finite_discount(discount_impl(t), t);
}

Real YieldTermStructure::discount_date(Date d, bool extrapolate) const {
    return discount(time_of_date(d), extrapolate);
}

// Measures and accrues in the curve's own time, so the curve must have a day counter;
// zero_rate_date takes one from the caller instead.
InterestRate YieldTermStructure::zero_rate(Real t, Compounding compounding, Frequency frequency,
                                           bool extrapolate) const {
    const DayCounter dc = require_day_counter();
    // No rate can be read from growth over no time, so time 0 is answered with the rate over [0,
    // DT].
    if (t == 0.0) t = DT;
    const Real df = discount(t, extrapolate);
    // Has to precede the division: 1.0 / df is infinite for a zero factor.
    if (underflowed(df))
        if (auto flat = flat_answer(*this, dc, compounding, frequency, 0.0, t, t)) return *flat;
    InterestRate rate = InterestRate::implied_rate(dc, compounding, frequency, 1.0 / df, t);
    if (!std::isfinite(rate.rate())) fail_zero_rate(t, rate.rate(), df);
    return rate;
}

InterestRate YieldTermStructure::zero_rate_date(Date d, const DayCounter& day_counter, Compounding compounding,
                                                Frequency frequency, bool extrapolate) const {
    const Real t = time_of_date(d);
    // Tests the time, not the date, as a day counter can also put a later date at time 0. DT then
    // serves both as the discount time and as the accrual.
    if (t == 0.0) {
        const Real df = discount(DT, extrapolate);
        if (underflowed(df))
            if (auto flat = flat_answer(*this, day_counter, compounding, frequency, 0.0, DT, DT)) return *flat;
        InterestRate rate = InterestRate::implied_rate(day_counter, compounding, frequency, 1.0 / df, DT);
        if (!std::isfinite(rate.rate())) fail_zero_rate(DT, rate.rate(), df);
        return rate;
    }
    const Real df = discount(t, extrapolate);
    const Date reference = reference_date();
    if (underflowed(df)) {
        // The factor belongs to the curve's time t, but the rate accrues over the caller's day
        // count. For 365 days these could be 1.0 on Actual/365 and about 1.0139 on Actual/360.
        const Real tau = day_counter.year_fraction(reference, d);
        if (auto flat = flat_answer(*this, day_counter, compounding, frequency, 0.0, t, tau)) return *flat;
    }
    InterestRate rate = InterestRate::implied_rate_between(day_counter, compounding, frequency, 1.0 / df, reference, d);
    if (!std::isfinite(rate.rate())) fail_zero_rate(t, rate.rate(), df);
    return rate;
}

InterestRate YieldTermStructure::forward_rate_between(Date d1, Date d2, const DayCounter& day_counter,
                                                      Compounding compounding, Frequency frequency,
                                                      bool extrapolate) const {
    if (d1 == d2) {
        // The caller's extrapolate flag is applied to the date itself; the two discounts below
        // pass true because the small window around it may reach past the curve's end.
        check_range_date(d1, extrapolate);
        const Real t = time_from_reference(d1);
        // Starts the window HALF_DT before t, or at 0 when that would be negative, so near the
        // reference date it becomes [0, DT].
        const Real a = std::max(t - HALF_DT, 0.0);
        const Real b = a + DT;
        const Real df_a = discount(a, true);
        const Real df_b = discount(b, true);
        if (underflowed(df_a) || underflowed(df_b))
            if (auto flat = flat_answer(*this, day_counter, compounding, frequency, a, b, DT)) return *flat;
        InterestRate rate = InterestRate::implied_rate(day_counter, compounding, frequency, df_a / df_b, DT);
        if (!std::isfinite(rate.rate())) fail_forward_rate(a, b, rate.rate(), df_a, df_b);
        return rate;
    }
    ORV_REQUIRE(d1 < d2, "{} later than {}", d1, d2);
    const Real t1 = time_of_date(d1);
    const Real df1 = discount(t1, extrapolate);
    const Real t2 = time_of_date(d2);
    const Real df2 = discount(t2, extrapolate);
    // Either factor matters: a zero df2 would make the ratio infinite, or NaN if df1 is zero as
    // well.
    if (underflowed(df1) || underflowed(df2)) {
        const Real tau = day_counter.year_fraction(d1, d2);
        if (auto flat = flat_answer(*this, day_counter, compounding, frequency, t1, t2, tau)) return *flat;
    }
    // The ratio is the growth from d1 to d2: 0.95 / 0.90 is about 1.0556, a simple rate of 5.56%
    // over one year.
    InterestRate rate = InterestRate::implied_rate_between(day_counter, compounding, frequency, df1 / df2, d1, d2);
    if (!std::isfinite(rate.rate())) fail_forward_rate(t1, t2, rate.rate(), df1, df2);
    return rate;
}

InterestRate YieldTermStructure::forward_rate_period(Date d, const Period& p, const DayCounter& day_counter,
                                                     Compounding compounding, Frequency frequency,
                                                     bool extrapolate) const {
    // A zero period gives d2 equal to d and so the instantaneous rate; a negative one fails the
    // date order check.
    const Date d2 = d + p;
    return forward_rate_between(d, d2, day_counter, compounding, frequency, extrapolate);
}

InterestRate YieldTermStructure::forward_rate(Real t1, Real t2, Compounding compounding, Frequency frequency,
                                              bool extrapolate) const {
    const DayCounter dc = require_day_counter();
    if (t1 == t2) {
        check_range_time(t1, extrapolate);
        const Real a = std::max(t1 - HALF_DT, 0.0);
        const Real b = a + DT;
        const Real df_a = discount(a, true);
        const Real df_b = discount(b, true);
        // Passing b - a keeps tau identical to the interval flat_answer computes, so a flat curve
        // asked under its own homogeneous conventions returns its exact rate.
        if (underflowed(df_a) || underflowed(df_b))
            if (auto flat = flat_answer(*this, dc, compounding, frequency, a, b, b - a)) return *flat;
        InterestRate rate = InterestRate::implied_rate(dc, compounding, frequency, df_a / df_b, b - a);
        if (!std::isfinite(rate.rate())) fail_forward_rate(a, b, rate.rate(), df_a, df_b);
        return rate;
    }
    // Equal times were handled above, so this rejects reversed times, and NaN as well.
    ORV_REQUIRE(t1 < t2, "t1 ({}) >= t2 ({})", t1, t2);
    const Real df1 = discount(t1, extrapolate);
    const Real df2 = discount(t2, extrapolate);
    if (underflowed(df1) || underflowed(df2))
        if (auto flat = flat_answer(*this, dc, compounding, frequency, t1, t2, t2 - t1)) return *flat;
    InterestRate rate = InterestRate::implied_rate(dc, compounding, frequency, df1 / df2, t2 - t1);
    if (!std::isfinite(rate.rate())) fail_forward_rate(t1, t2, rate.rate(), df1, df2);
    return rate;
}

}  // namespace orvane
