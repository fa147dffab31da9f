// DefaultProbabilityTermStructure: the interface of every credit curve. A
// curve supplies the survival probability and the default density as
// functions of time; survival and default probabilities (also between two
// times or dates), densities and hazard rates, by time and by date, are
// written once here on top of them, each behind the term-structure range
// check. Nothing is cached at this level: every query asks the curve again.
//
// DefaultProbabilityJumps: multiplicative survival jumps a curve may carry,
// each read live from a quote and applied strictly after its date.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class DefaultProbabilityJumps {
public:
    // Builds the jumps of a curve whose base is already assembled. Without
    // dates but with quotes, the dates are the 31 Decembers of consecutive
    // years starting with the year of the base's reference date (read now and
    // never again). Then refuses a count mismatch and null dates, and finally
    // registers the base's updater with every jump handle, so that a jump
    // quote change reaches the curve's observers. Nothing is registered on
    // failure.
    [[nodiscard]] static DefaultProbabilityJumps make(const TermStructureBase& base, std::vector<Handle<Quote>> quotes,
                                                      std::vector<Date> dates);

    // The product of the values of the jumps dated strictly before t (as
    // times of `curve`), walking in stored order and stopping at the first
    // jump not before t; each applied quote must be valid with a value in
    // (0, 1].
    [[nodiscard]] Real factor(const TermStructure& curve, Real t) const;

    [[nodiscard]] std::span<const Handle<Quote>> quotes() const noexcept { return quotes_; }
    // In the order given, never sorted.
    [[nodiscard]] std::span<const Date> dates() const noexcept { return dates_; }

private:
    DefaultProbabilityJumps(std::vector<Handle<Quote>> quotes, std::vector<Date> dates)
        : quotes_(std::move(quotes)), dates_(std::move(dates)) {}

    std::vector<Handle<Quote>> quotes_;
    std::vector<Date> dates_;
};

class DefaultProbabilityTermStructure : public TermStructure {
public:
    // Survival probability to t, without jumps. Reached only after the range
    // check, so t is finite and not negative.
    [[nodiscard]] virtual Real survival_probability_impl(Real t) const = 0;
    // Default density at t, after the range check.
    [[nodiscard]] virtual Real default_density_impl(Real t) const = 0;
    // The concrete curve, for callers that recognise curve kinds
    // (dynamic_cast the result).
    [[nodiscard]] virtual const DefaultProbabilityTermStructure* as_any() const noexcept = 0;

    // The curve's survival jumps; none by default.
    [[nodiscard]] virtual const DefaultProbabilityJumps* jumps() const noexcept { return nullptr; }
    // The jump dates in stored order; empty without jumps.
    [[nodiscard]] std::span<const Date> jump_dates() const noexcept;
    // The time of each jump date from the current reference date, in stored
    // order, computed on every call.
    [[nodiscard]] std::vector<Real> jump_times() const;

    // Hazard rate at t, after the range check: density over survival of the
    // curve's own functions, 0 where the survival probability is exactly 0.
    // Curves with a closed form replace it.
    [[nodiscard]] virtual Real hazard_rate_impl(Real t) const;

    // Range check, jump factor, then survival_probability_impl.
    [[nodiscard]] Real survival_probability(Real t, bool extrapolate = false) const;
    [[nodiscard]] Real survival_probability_date(Date d, bool extrapolate = false) const;
    // 1 - survival probability, jumps included.
    [[nodiscard]] Real default_probability(Real t, bool extrapolate = false) const;
    [[nodiscard]] Real default_probability_date(Date d, bool extrapolate = false) const;
    // Probability of default in (t1, t2]; a negative t1 counts from time 0.
    // Refuses t1 > t2 (and NaN) before reading the curve.
    [[nodiscard]] Real default_probability_between(Real t1, Real t2, bool extrapolate = false) const;
    // The same for dates; a d1 before the reference date counts from it.
    [[nodiscard]] Real default_probability_between_dates(Date d1, Date d2, bool extrapolate = false) const;
    // Range check, then the curve's function; jumps do not enter.
    [[nodiscard]] Real default_density(Real t, bool extrapolate = false) const;
    [[nodiscard]] Real default_density_date(Date d, bool extrapolate = false) const;
    [[nodiscard]] Real hazard_rate(Real t, bool extrapolate = false) const;
    [[nodiscard]] Real hazard_rate_date(Date d, bool extrapolate = false) const;

protected:
    DefaultProbabilityTermStructure() = default;

private:
    // J(t) x S(t) for a time that passed the range check.
    [[nodiscard]] Real survival_after_check(Real t) const;
};

}  // namespace orvane
