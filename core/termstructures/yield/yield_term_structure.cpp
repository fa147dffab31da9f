#include "core/termstructures/yield/yield_term_structure.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/time/period.hpp"

namespace orvane {

Real YieldTermStructure::time_of_date(Date d) const {
    const Real t = time_from_reference(d);
    // A day counter can put a date before the reference date at t >= 0.
    ORV_REQUIRE(d >= reference_date(), "negative time ({}) given", t);
    return t;
}

Real YieldTermStructure::discount(Real t, bool extrapolate) const {
    check_range_time(t, extrapolate);
    return discount_impl(t);
}

Real YieldTermStructure::discount_date(Date d, bool extrapolate) const {
    return discount(time_of_date(d), extrapolate);
}

InterestRate YieldTermStructure::zero_rate(Real t, Compounding compounding, Frequency frequency,
                                           bool extrapolate) const {
    const DayCounter dc = require_day_counter();
    if (t == 0.0) t = DT;
    const Real df = discount(t, extrapolate);
    return InterestRate::implied_rate(dc, compounding, frequency, 1.0 / df, t);
}

InterestRate YieldTermStructure::zero_rate_date(Date d, const DayCounter& day_counter, Compounding compounding,
                                                Frequency frequency, bool extrapolate) const {
    const Real t = time_of_date(d);
    if (t == 0.0) {
        const Real df = discount(DT, extrapolate);
        return InterestRate::implied_rate(day_counter, compounding, frequency, 1.0 / df, DT);
    }
    const Real df = discount(t, extrapolate);
    const Date reference = reference_date();
    return InterestRate::implied_rate_between(day_counter, compounding, frequency, 1.0 / df, reference, d);
}

InterestRate YieldTermStructure::forward_rate_between(Date d1, Date d2, const DayCounter& day_counter,
                                                      Compounding compounding, Frequency frequency,
                                                      bool extrapolate) const {
    if (d1 == d2) {
        check_range_date(d1, extrapolate);
        const Real t = time_from_reference(d1);
        const Real a = std::max(t - HALF_DT, 0.0);
        const Real b = a + DT;
        const Real df_a = discount(a, true);
        const Real df_b = discount(b, true);
        return InterestRate::implied_rate(day_counter, compounding, frequency, df_a / df_b, DT);
    }
    ORV_REQUIRE(d1 < d2, "{} later than {}", d1, d2);
    const Real t1 = time_of_date(d1);
    const Real df1 = discount(t1, extrapolate);
    const Real t2 = time_of_date(d2);
    const Real df2 = discount(t2, extrapolate);
    return InterestRate::implied_rate_between(day_counter, compounding, frequency, df1 / df2, d1, d2);
}

InterestRate YieldTermStructure::forward_rate_period(Date d, const Period& p, const DayCounter& day_counter,
                                                     Compounding compounding, Frequency frequency,
                                                     bool extrapolate) const {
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
        return InterestRate::implied_rate(dc, compounding, frequency, df_a / df_b, b - a);
    }
    ORV_REQUIRE(t1 < t2, "t1 ({}) >= t2 ({})", t1, t2);
    const Real df1 = discount(t1, extrapolate);
    const Real df2 = discount(t2, extrapolate);
    return InterestRate::implied_rate(dc, compounding, frequency, df1 / df2, t2 - t1);
}

}  // namespace orvane
