// InterestRate: a rate with the conventions that turn it into a growth
// factor (day counter, compounding, frequency), and the inverse conversions.
// Every failure is a CoreError.
#pragma once

#include <optional>

#include "core/time/compounding.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

class InterestRate {
public:
    // Compounded rules need a frequency other than Once and NoFrequency.
    InterestRate(DayCounter day_counter, Compounding compounding, Frequency frequency, Real rate);

    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    [[nodiscard]] Real rate() const noexcept { return rate_; }
    [[nodiscard]] Compounding compounding() const noexcept { return compounding_; }
    // The stored frequency for the compounded rules; Simple and Continuous
    // rates report NoFrequency, since no frequency enters their growth.
    [[nodiscard]] Frequency frequency() const noexcept {
        return compounding_ == Compounding::Simple || compounding_ == Compounding::Continuous ? Frequency::NoFrequency
                                                                                            : frequency_;
    }

    // The growth of 1 over t years; fails for negative (or NaN) t and for a
    // non-positive factor or compounding base.
    [[nodiscard]] Real compound_factor(Real t) const;
    // The growth from d1 to d2, t being the day counter's year fraction with
    // the reference period; fails with "d1 ({}) later than d2 ({})" when d2
    // precedes d1.
    [[nodiscard]] Real compound_factor_between(Date d1, Date d2, std::optional<Date> ref_start = std::nullopt,
                                               std::optional<Date> ref_end = std::nullopt) const;
    // Whether the growth over t is a simple one under these conventions:
    // always for Simple, never for Compounded and Continuous, and for the
    // mixed rules on the simple side of 1 / frequency.
    [[nodiscard]] static bool simple_over(Compounding compounding, Frequency frequency, Real t) noexcept;
    // The lowest rate whose compound factor over t (t >= 0) passes the tests
    // of compound_factor under these conventions: every rate from it up has
    // a positive factor or compounding base, every rate below it has not.
    // None when no rate fails them (Continuous, a simple factor over t = 0),
    // and for a compounded rule without a positive frequency or a t that is
    // negative or not finite, which no rate mends.
    [[nodiscard]] static std::optional<Real> lowest_rate_with_positive_factor(Compounding compounding,
                                                                              Frequency frequency, Real t);

    // The rate that grows 1 into compound_factor over t years.
    [[nodiscard]] static InterestRate implied_rate(const DayCounter& day_counter, Compounding compounding,
                                                   Frequency frequency, Real compound_factor, Real t);
    // As implied_rate, with t the day counter's year fraction from d1 to d2.
    [[nodiscard]] static InterestRate implied_rate_between(const DayCounter& day_counter, Compounding compounding,
                                                           Frequency frequency, Real compound_factor, Date d1,
                                                           Date d2);
    [[nodiscard]] static InterestRate implied_rate_between_ref(const DayCounter& day_counter,
                                                               Compounding compounding, Frequency frequency,
                                                               Real compound_factor, Date d1, Date d2,
                                                               std::optional<Date> ref_start,
                                                               std::optional<Date> ref_end);

    // The rate under other conventions with the same growth over t; keeps this
    // rate's day counter.
    [[nodiscard]] InterestRate equivalent_rate(Compounding compounding, Frequency frequency, Real t) const;

private:
    DayCounter day_counter_;
    Real rate_;
    Compounding compounding_;
    Frequency frequency_;
};

}  // namespace orvane
