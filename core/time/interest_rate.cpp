#include "core/time/interest_rate.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace interest_rate_detail {

Real frequency_value(Frequency f) { return static_cast<Real>(static_cast<std::int16_t>(f)); }

Real simple_factor(Real r, Real t) {
    const Real c = r * t + 1.0;
    ORV_REQUIRE(c > 0.0, "non-positive compound factor ({}) for rate {} at time {}", c, r, t);
    return c;
}

Real compounded_factor(Real r, Real f, Real t) {
    const Real base = r / f + 1.0;
    ORV_REQUIRE(base > 0.0, "non-positive compounding base ({}) for rate {} at frequency {}", base, r, f);
    return std::pow(base, t * f);
}

Real simple_rate(Real c, Real t) { return (c - 1.0) / t; }

Real compounded_rate(Real c, Real f, Real t) {
    const Real exponent = 1.0 / (t * f);
    return (std::pow(c, exponent) - 1.0) * f;
}

}  // namespace interest_rate_detail

InterestRate::InterestRate(DayCounter day_counter, Compounding compounding, Frequency frequency, Real rate)
    : day_counter_(std::move(day_counter)), rate_(rate), compounding_(compounding), frequency_(frequency) {
    const bool compounded = compounding == Compounding::Compounded ||
                            compounding == Compounding::SimpleThenCompounded ||
                            compounding == Compounding::CompoundedThenSimple;
    ORV_REQUIRE(!(compounded && (frequency == Frequency::Once || frequency == Frequency::NoFrequency)),
                "frequency not allowed for this interest rate");
}

Real InterestRate::compound_factor(Real t) const {
    using namespace interest_rate_detail;
    ORV_REQUIRE(t >= 0.0, "negative time ({}) not allowed", t);
    const Real f = frequency_value(frequency_);
    switch (compounding_) {
        case Compounding::Simple: return simple_factor(rate_, t);
        case Compounding::Compounded: return compounded_factor(rate_, f, t);
        case Compounding::Continuous: return std::exp(rate_ * t);
        case Compounding::SimpleThenCompounded:
            return t <= 1.0 / f ? simple_factor(rate_, t) : compounded_factor(rate_, f, t);
        case Compounding::CompoundedThenSimple:
            return t > 1.0 / f ? simple_factor(rate_, t) : compounded_factor(rate_, f, t);
    }
    fatal("unknown compounding");
}

Real InterestRate::compound_factor_between(Date d1, Date d2, std::optional<Date> ref_start,
                                           std::optional<Date> ref_end) const {
    ORV_REQUIRE(d2 >= d1, "d1 ({}) later than d2 ({})", d1, d2);
    return compound_factor(day_counter_.year_fraction_ref(d1, d2, ref_start, ref_end));
}

InterestRate InterestRate::implied_rate(const DayCounter& day_counter, Compounding compounding, Frequency frequency,
                                        Real compound_factor, Real t) {
    using namespace interest_rate_detail;
    const Real c = compound_factor;
    ORV_REQUIRE(c > 0.0, "positive compound factor required");
    Real r = 0.0;
    if (c == 1.0) {
        ORV_REQUIRE(t >= 0.0, "non negative time ({}) required", t);
    } else {
        ORV_REQUIRE(t > 0.0, "positive time ({}) required", t);
        const Real f = frequency_value(frequency);
        switch (compounding) {
            case Compounding::Simple: r = simple_rate(c, t); break;
            case Compounding::Compounded: r = compounded_rate(c, f, t); break;
            case Compounding::Continuous: r = std::log(c) / t; break;
            case Compounding::SimpleThenCompounded:
                r = t <= 1.0 / f ? simple_rate(c, t) : compounded_rate(c, f, t);
                break;
            case Compounding::CompoundedThenSimple:
                r = t > 1.0 / f ? simple_rate(c, t) : compounded_rate(c, f, t);
                break;
            default: fatal("unknown compounding");
        }
    }
    return InterestRate(day_counter, compounding, frequency, r);
}

InterestRate InterestRate::implied_rate_between(const DayCounter& day_counter, Compounding compounding,
                                                Frequency frequency, Real compound_factor, Date d1, Date d2) {
    return implied_rate_between_ref(day_counter, compounding, frequency, compound_factor, d1, d2, std::nullopt,
                                    std::nullopt);
}

InterestRate InterestRate::implied_rate_between_ref(const DayCounter& day_counter, Compounding compounding,
                                                    Frequency frequency, Real compound_factor, Date d1, Date d2,
                                                    std::optional<Date> ref_start, std::optional<Date> ref_end) {
    ORV_REQUIRE(d2 >= d1, "d1 ({}) later than d2 ({})", d1, d2);
    const Real t = day_counter.year_fraction_ref(d1, d2, ref_start, ref_end);
    return implied_rate(day_counter, compounding, frequency, compound_factor, t);
}

InterestRate InterestRate::equivalent_rate(Compounding compounding, Frequency frequency, Real t) const {
    return implied_rate(day_counter_, compounding, frequency, compound_factor(t), t);
}

}  // namespace orvane
