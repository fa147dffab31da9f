/*
 * Turns a rate and its conventions into a growth factor over a time, and a growth factor back into
 * a rate. Both directions use the same three growth laws (simple, compounded, continuous), and the
 * mixed conventions switch between the first two at one compounding period, 1 / frequency. The
 * date overloads first ask the day counter for a year fraction and then take the path for a plain
 * time. Converting a rate to other conventions chains the two directions: growth under the old
 * ones, then the implied rate under the new ones.
 */
#include "core/time/interest_rate.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "core/error.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace interest_rate_detail {

// The two quantities that must be positive; the lowest rate with a positive
// one is searched with these same operations.
Real simple_growth(Real r, Real t) { return r * t + 1.0; }
// Growth over one compounding period: 5% at frequency 2 gives 1.025.
Real compounding_base(Real r, Real f) { return r / f + 1.0; }

// Tests the factor itself, which depends on t: a rate of -50% passes for one year (0.5) and fails
// for two (0).
Real simple_factor(Real r, Real t) {
    const Real c = simple_growth(r, t);
    ORV_REQUIRE(c > 0.0, "non-positive compound factor ({}) for rate {} at time {}", c, r, t);
    return c;
}

// Tests the base before raising it to a power, because pow of a negative base is NaN for a
// fractional exponent. At 5%, frequency 2 and two years the result is 1.025 to the 4th, about
// 1.1038.
Real compounded_factor(Real r, Real f, Real t) {
    const Real base = compounding_base(r, f);
    ORV_REQUIRE(base > 0.0, "non-positive compounding base ({}) for rate {} at frequency {}", base, r, f);
    return std::pow(base, t * f);
}

// The lowest r for which positive(r) holds, positive being monotone in r and
// false at `start`'s neighbours below: `start` is the rounded root, so only a
// few steps of one ulp separate it from the answer.
template <class Positive>
Real lowest_positive(Real start, Positive positive) {
    // The first loop climbs until the test holds, the second descends while it still holds one
    // step lower, so rounding of the start in either direction is corrected. A NaN start would
    // never end the first loop, so callers must pass a usable t or f.
    Real r = start;
    while (!positive(r)) r = std::nextafter(r, std::numeric_limits<Real>::infinity());
    for (Real below = std::nextafter(r, -std::numeric_limits<Real>::infinity()); positive(below);
         below = std::nextafter(r, -std::numeric_limits<Real>::infinity()))
        r = below;
    return r;
}

// Needs t > 0. For t = 0.5 the search starts at -2, where the growth is exactly 0, and ends one
// step above it.
Real lowest_simple_rate(Real t) {
    return lowest_positive(-1.0 / t, [t](Real r) { return simple_growth(r, t) > 0.0; });
}

// Needs f > 0. The time plays no part, since only the base is tested.
Real lowest_compounded_rate(Real f) {
    return lowest_positive(-f, [f](Real r) { return compounding_base(r, f) > 0.0; });
}

Real simple_rate(Real c, Real t) { return (c - 1.0) / t; }

// Inverts compounded_factor: a growth of 1.1025 over two years at frequency 1 gives 1.05 - 1, or
// 5%.
Real compounded_rate(Real c, Real f, Real t) {
    const Real exponent = 1.0 / (t * f);
    return (std::pow(c, exponent) - 1.0) * f;
}

}  // namespace interest_rate_detail

InterestRate::InterestRate(DayCounter day_counter, Compounding compounding, Frequency frequency, Real rate)
    : day_counter_(std::move(day_counter)), rate_(rate), compounding_(compounding), frequency_(frequency) {
    // The mixed rules count as compounded because they divide by the frequency to find where they
    // switch. Once (0) and NoFrequency (-1) give no usable period length.
    const bool compounded = compounding == Compounding::Compounded ||
                            compounding == Compounding::SimpleThenCompounded ||
                            compounding == Compounding::CompoundedThenSimple;
    ORV_REQUIRE(!(compounded && (frequency == Frequency::Once || frequency == Frequency::NoFrequency)),
                "frequency not allowed for this interest rate");
}

Real InterestRate::compound_factor(Real t) const {
    using namespace interest_rate_detail;
    ORV_REQUIRE(t >= 0.0, "negative time ({}) not allowed", t);
    // Continuous growth is handled first; it needs no positivity test, as exp cannot go negative.
    if (compounding_ == Compounding::Continuous) return std::exp(rate_ * t);
    return simple_over(compounding_, frequency_, t) ? simple_factor(rate_, t)
                                                    : compounded_factor(rate_, frequency_value(frequency_), t);
}

// The boundary t = 1 / frequency belongs to the first-named law of each mixed rule: at frequency 2
// and t = 0.5, SimpleThenCompounded is simple and CompoundedThenSimple is compounded.
bool InterestRate::simple_over(Compounding compounding, Frequency frequency, Real t) noexcept {
    switch (compounding) {
        case Compounding::Simple: return true;
        case Compounding::Compounded:
        case Compounding::Continuous: return false;
        case Compounding::SimpleThenCompounded: return t <= 1.0 / frequency_value(frequency);
        case Compounding::CompoundedThenSimple: return t > 1.0 / frequency_value(frequency);
    }
    return false;
}

std::optional<Real> InterestRate::lowest_rate_with_positive_factor(Compounding compounding, Frequency frequency,
                                                                   Real t) {
    using namespace interest_rate_detail;
    // Written as a negated comparison so that NaN is turned away as well.
    if (!(t >= 0.0) || !std::isfinite(t)) return std::nullopt;
    const Real f = frequency_value(frequency);
    const auto simple = [t]() -> std::optional<Real> {
        if (t == 0.0) return std::nullopt;  // 1 + r 0 is 1 for every finite r
        return lowest_simple_rate(t);
    };
    const auto compounded = [f]() -> std::optional<Real> {
        if (!(f > 0.0)) return std::nullopt;
        return lowest_compounded_rate(f);
    };
    if (compounding == Compounding::Continuous) return std::nullopt;
    // Simple is settled before the frequency is tested, because its growth does not depend on one.
    if (compounding == Compounding::Simple) return simple();
    if (!(f > 0.0)) return std::nullopt;
    return simple_over(compounding, frequency, t) ? simple() : compounded();
}

Real InterestRate::compound_factor_between(Date d1, Date d2, std::optional<Date> ref_start,
                                           std::optional<Date> ref_end) const {
    ORV_REQUIRE(d2 >= d1, "d1 ({}) later than d2 ({})", d1, d2);
    // Equal dates are allowed; the time test in compound_factor still applies to the day counter's
    // result.
    return compound_factor(day_counter_.year_fraction_ref(d1, d2, ref_start, ref_end));
}

InterestRate InterestRate::implied_rate(const DayCounter& day_counter, Compounding compounding, Frequency frequency,
                                        Real compound_factor, Real t) {
    using namespace interest_rate_detail;
    const Real c = compound_factor;
    ORV_REQUIRE(c > 0.0, "positive compound factor required");
    Real r = 0.0;
    // A growth of exactly 1 means a zero rate under every law, so t = 0 is accepted here. Any
    // other growth needs t > 0, as the formulas below divide by it.
    if (c == 1.0) {
        ORV_REQUIRE(t >= 0.0, "non negative time ({}) required", t);
    } else {
        ORV_REQUIRE(t > 0.0, "positive time ({}) required", t);
        const Real f = frequency_value(frequency);
        switch (compounding) {
            case Compounding::Simple: r = simple_rate(c, t); break;
            case Compounding::Compounded: r = compounded_rate(c, f, t); break;
            case Compounding::Continuous: r = std::log(c) / t; break;
            // The boundaries must match simple_over, so that compound_factor takes the same law
            // when it is given the implied rate.
            case Compounding::SimpleThenCompounded:
                r = t <= 1.0 / f ? simple_rate(c, t) : compounded_rate(c, f, t);
                break;
            case Compounding::CompoundedThenSimple:
                r = t > 1.0 / f ? simple_rate(c, t) : compounded_rate(c, f, t);
                break;
            default: fatal("unknown compounding");
        }
    }
    // The constructor checks the frequency, so a compounded rule with Once or NoFrequency fails
    // here, whatever r came out as.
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

// At t = 0 the growth of a finite rate is 1, so the result is a zero rate and the original level
// is lost.
InterestRate InterestRate::equivalent_rate(Compounding compounding, Frequency frequency, Real t) const {
    return implied_rate(day_counter_, compounding, frequency, compound_factor(t), t);
}

}  // namespace orvane
