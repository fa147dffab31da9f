/*
 * Turns a curve's two functions of time, survival and density, into the range-checked public
 * queries. Date queries are converted to times from the reference date. Survival and default
 * probabilities go through survival_after_check, which multiplies in the jump factor, while
 * densities and hazard rates go to the curve's own functions and ignore jumps. The jump dates are
 * settled once, against an already assembled base, but the jump quotes are read again on each
 * query.
 */
#include "core/termstructures/credit/default_probability_term_structure.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/error.hpp"

namespace orvane {

namespace {
// Automatic jump dates stop at the last supported year.
constexpr std::int64_t LAST_JUMP_YEAR = 2199;
}  // namespace

// ---- DefaultProbabilityJumps ---------------------------------------------------

DefaultProbabilityJumps DefaultProbabilityJumps::make(const TermStructureBase& base, std::vector<Handle<Quote>> quotes,
                                                      std::vector<Date> dates) {
    if (dates.empty() && !quotes.empty()) {
        // A reference date in 2024 with three quotes gives 31 December of 2024, 2025 and 2026, and
        // at most 2199 - 2024 + 1 = 176 quotes would be accepted.
        const std::int64_t year = base.reference_date().year();
        // Counted in 64 bits: the number of quotes is unbounded.
        ORV_REQUIRE(static_cast<std::uint64_t>(quotes.size()) <= static_cast<std::uint64_t>(LAST_JUMP_YEAR - year + 1),
                    "automatic jump dates exceed the maximum supported date");
        dates.reserve(quotes.size());
        for (std::size_t i = 0; i < quotes.size(); ++i)
            dates.emplace_back(31, Month::December, static_cast<std::int32_t>(year + static_cast<std::int64_t>(i)));
    }
    // Generated dates match by construction, so this catches dates supplied by the caller,
    // including dates given without any quotes.
    ORV_REQUIRE(quotes.size() == dates.size(), "mismatch between number of jumps ({}) and jump dates ({})",
                quotes.size(), dates.size());
    for (const Date d : dates) ORV_REQUIRE(!d.is_null(), "null jump date");
    for (const Handle<Quote>& q : quotes) q.register_observer(base.updater());
    return DefaultProbabilityJumps(std::move(quotes), std::move(dates));
}

Real DefaultProbabilityJumps::factor(const TermStructure& curve, Real t) const {
    // With jumps of 0.9 at time 1 and 0.8 at time 2, t = 1 gives 1, t = 1.5 gives 0.9 and t = 3
    // gives 0.72. Quotes past the stopping point are not read, so an invalid one there does no
    // harm.
    Real product = 1.0;
    const std::size_t n = std::min(quotes_.size(), dates_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // A jump applies strictly after its date; the walk assumes ascending dates.
        if (curve.time_from_reference(dates_[i]) >= t) break;
        const auto quote = quotes_[i].current_link();
        ORV_REQUIRE(quote->is_valid(), "invalid jump quote");
        const Real v = quote->value();
        // The upper bound keeps a jump from raising survival, and the lower one keeps the product
        // from being zeroed or turned negative. NaN fails both comparisons.
        ORV_REQUIRE(v > 0.0 && v <= 1.0, "invalid jump value: {}", v);
        product *= v;
    }
    return product;
}

// ---- DefaultProbabilityTermStructure ---------------------------------------------

std::span<const Date> DefaultProbabilityTermStructure::jump_dates() const noexcept {
    const DefaultProbabilityJumps* j = jumps();
    // The span refers to storage owned by the curve's jumps and must not outlive it.
    return j ? j->dates() : std::span<const Date>();
}

std::vector<Real> DefaultProbabilityTermStructure::jump_times() const {
    std::vector<Real> times;
    const std::span<const Date> dates = jump_dates();
    times.reserve(dates.size());
    for (const Date d : dates) times.push_back(time_from_reference(d));
    return times;
}

Real DefaultProbabilityTermStructure::hazard_rate_impl(Real t) const {
    const Real s = survival_probability_impl(t);
    // Dividing by zero would give infinity or NaN, for instance on a curve that floors its
    // survival at 0. Neither term of the ratio includes jumps.
    if (s == 0.0) return 0.0;
    return default_density_impl(t) / s;
}

Real DefaultProbabilityTermStructure::survival_after_check(Real t) const {
    // The jumps are read before the curve's own function.
    const DefaultProbabilityJumps* j = jumps();
    const Real factor = j ? j->factor(*this, t) : 1.0;
    return factor * survival_probability_impl(t);
}

Real DefaultProbabilityTermStructure::survival_probability(Real t, bool extrapolate) const {
    check_range_time(t, extrapolate);
    return survival_after_check(t);
}

Real DefaultProbabilityTermStructure::survival_probability_date(Date d, bool extrapolate) const {
    return survival_probability(time_from_reference(d), extrapolate);
}

Real DefaultProbabilityTermStructure::default_probability(Real t, bool extrapolate) const {
    check_range_time(t, extrapolate);
    return 1.0 - survival_after_check(t);
}

Real DefaultProbabilityTermStructure::default_probability_date(Date d, bool extrapolate) const {
    return 1.0 - survival_probability_date(d, extrapolate);
}

Real DefaultProbabilityTermStructure::default_probability_between(Real t1, Real t2, bool extrapolate) const {
    // Written so that a NaN on either side fails too.
    ORV_REQUIRE(t1 <= t2, "initial time ({}) later than final time ({})", t1, t2);
    // A negative t1 skips the range check and keeps p1 at 0, as nothing can default before the
    // reference date. With a flat hazard rate of 0.02 and no jumps, t1 = 1 and t2 = 2 give 0.0392
    // - 0.0198 = 0.0194.
    Real p1 = 0.0;
    if (!(t1 < 0.0)) {
        check_range_time(t1, extrapolate);
        p1 = 1.0 - survival_after_check(t1);
    }
    // t2 has no such exemption, so an interval that ends before time 0 is refused.
    check_range_time(t2, extrapolate);
    const Real p2 = 1.0 - survival_after_check(t2);
    return p2 - p1;
}

Real DefaultProbabilityTermStructure::default_probability_between_dates(Date d1, Date d2, bool extrapolate) const {
    ORV_REQUIRE(!(d2 < d1), "initial date ({}) later than final date ({})", d1, d2);
    const Date reference = reference_date();
    // The dates themselves are compared, so an earlier d1 is never converted to a time. A d1 equal
    // to the reference date does go through the curve, at its time from that date.
    const Real p1 = d1 < reference ? 0.0 : 1.0 - survival_probability_date(d1, extrapolate);
    const Real p2 = 1.0 - survival_probability_date(d2, extrapolate);
    return p2 - p1;
}

Real DefaultProbabilityTermStructure::default_density(Real t, bool extrapolate) const {
    check_range_time(t, extrapolate);
    return default_density_impl(t);
}

Real DefaultProbabilityTermStructure::default_density_date(Date d, bool extrapolate) const {
    return default_density(time_from_reference(d), extrapolate);
}

Real DefaultProbabilityTermStructure::hazard_rate(Real t, bool extrapolate) const {
    check_range_time(t, extrapolate);
    // The call is virtual: a curve with a closed form answers directly, and the others fall back
    // to density over survival.
    return hazard_rate_impl(t);
}

Real DefaultProbabilityTermStructure::hazard_rate_date(Date d, bool extrapolate) const {
    return hazard_rate(time_from_reference(d), extrapolate);
}

}  // namespace orvane
