// InterpolatedDefaultDensityCurve: a credit curve on dated default densities,
// interpolated between nodes (backward-flat or linear) and flat at the last
// density beyond them; survival is one minus the integrated density, floored
// at zero. Immutable: it observes nothing and never notifies.
//
// survival_from_density_nodes is the node-to-survival function that the
// bootstrapped density curves evaluate on their solved nodes as well.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/math/interpolations/backward_flat_interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/termstructures/credit/default_probability_term_structure.hpp"
#include "core/termstructures/interpolated_curve.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

namespace default_density_detail {
template <class Interpolation>
[[nodiscard]] inline Real survival_from_density(const Interpolation& interpolation, Real t) {
    if (t == 0.0) return 1.0;
    const Real last_time = interpolation.x().back();
    const Real integral = t <= last_time
                              ? interpolation.primitive(t)
                              : interpolation.primitive(last_time) + (t - last_time) * interpolation.y().back();
    const Real survival = 1.0 - integral;
    return survival < 0.0 ? 0.0 : survival;
}
}  // namespace default_density_detail

// Survival to t over density nodes: 1 - I(t), or 0 once that is negative,
// with I the integral of the interpolated density up to the last node time
// tN and of the flat last density beyond it; exactly 1 at t = 0.
[[nodiscard]] inline Real survival_from_density_nodes(const LinearInterpolation& interpolation, Real t) {
    return default_density_detail::survival_from_density(interpolation, t);
}
[[nodiscard]] inline Real survival_from_density_nodes(const BackwardFlatInterpolation& interpolation, Real t) {
    return default_density_detail::survival_from_density(interpolation, t);
}

// Built for the selectors BackwardFlat (one node suffices) and Linear (at
// least two).
template <class I>
class InterpolatedDefaultDensityCurve final : public DefaultProbabilityTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // Enough dates for the interpolation, as many densities, each finite and
    // not negative (-0.0 accepted), no null date, dates strictly increasing
    // and mapped to distinct times; the first date is the reference date.
    [[nodiscard]] static std::shared_ptr<InterpolatedDefaultDensityCurve> with_calendar(
        std::vector<Date> dates, std::vector<Real> densities, DayCounter day_counter,
        std::optional<Calendar> calendar);

    InterpolatedDefaultDensityCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes, TermStructureBase base);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The last node date.
    [[nodiscard]] Date max_date() const override { return dates_.back(); }
    // The last node time, as the default computes it, without recomputing it.
    [[nodiscard]] Real max_time() const override { return nodes_.times().back(); }

    [[nodiscard]] Real survival_probability_impl(Real t) const override;
    // The density at min(t, tN). The hazard rate is the interface's
    // density over survival.
    [[nodiscard]] Real default_density_impl(Real t) const override;
    [[nodiscard]] const DefaultProbabilityTermStructure* as_any() const noexcept override { return this; }

    [[nodiscard]] std::span<const Date> dates() const noexcept { return dates_; }
    [[nodiscard]] std::span<const Real> times() const noexcept { return nodes_.times(); }
    [[nodiscard]] std::span<const Real> densities() const noexcept { return nodes_.data(); }

private:
    std::vector<Date> dates_;
    InterpolatedCurve<I> nodes_;
    TermStructureBase base_;
};

extern template class InterpolatedDefaultDensityCurve<BackwardFlat>;
extern template class InterpolatedDefaultDensityCurve<Linear>;

}  // namespace orvane
