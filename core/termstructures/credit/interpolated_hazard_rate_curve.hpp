// InterpolatedHazardRateCurve: a credit curve on dated hazard rates,
// backward-flat between nodes (the rate of node i on (t[i-1], t[i]]) and flat
// at the last rate beyond them; survival is exp(-integral of the rate). One
// node suffices. Immutable: it observes nothing and never notifies.
//
// survival_probability_from_nodes is the node-to-survival function that the
// bootstrapped hazard-rate curves evaluate on their solved nodes as well.
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/interpolated_curve.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

// Survival to t over hazard-rate nodes: exp(-P(t)) up to the last node time
// tN, beyond it exp(-(P(tN) + (t - tN) f(tN))); exactly 1 at t = 0.
[[nodiscard]] inline Real survival_probability_from_nodes(const BackwardFlatInterpolation& interpolation, Real t) {
    if (t == 0.0) return 1.0;
    const Real last_time = interpolation.x().back();
    if (t <= last_time) return std::exp(-interpolation.primitive(t));
    return std::exp(-(interpolation.primitive(last_time) + (t - last_time) * interpolation.y().back()));
}

// Built for the selector BackwardFlat.
template <class I>
class InterpolatedHazardRateCurve final : public DefaultProbabilityTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // At least one date, as many rates, every rate >= 0 (NaN refused), no
    // null date, dates strictly increasing and mapped to distinct times; the
    // first date is the reference date.
    [[nodiscard]] static std::shared_ptr<InterpolatedHazardRateCurve> with_calendar(
        std::vector<Date> dates, std::vector<Real> hazard_rates, DayCounter day_counter,
        std::optional<Calendar> calendar);

    InterpolatedHazardRateCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes, TermStructureBase base);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The last node date.
    [[nodiscard]] Date max_date() const override { return dates_.back(); }
    // The last node time, as the default computes it, without recomputing it.
    [[nodiscard]] Real max_time() const override { return nodes_.times().back(); }

    [[nodiscard]] Real survival_probability_impl(Real t) const override;
    // The rate at min(t, tN) times the survival probability.
    [[nodiscard]] Real default_density_impl(Real t) const override;
    // The rate at min(t, tN).
    [[nodiscard]] Real hazard_rate_impl(Real t) const override;
    [[nodiscard]] const DefaultProbabilityTermStructure* as_any() const noexcept override { return this; }

    [[nodiscard]] std::span<const Date> dates() const noexcept { return dates_; }
    [[nodiscard]] std::span<const Real> times() const noexcept { return nodes_.times(); }
    [[nodiscard]] std::span<const Real> hazard_rates() const noexcept { return nodes_.data(); }

private:
    // The node rate at min(t, tN); a NaN t reads the last node.
    [[nodiscard]] Real rate_at(Real t) const;

    std::vector<Date> dates_;
    InterpolatedCurve<I> nodes_;
    TermStructureBase base_;
};

extern template class InterpolatedHazardRateCurve<BackwardFlat>;

}  // namespace orvane
