// InflationNodes: the node store shared by the inflation curves given by
// explicit nodes: node dates (the first is the curve's base date), times from
// the curve's reference date (the first is normally negative), rates as
// decimals, and the interpolation over (times, rates).
//
// Beyond the last node the last segment is continued as a straight line, from
// the interpolation's value and derivative at the last node.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/termstructures/interpolated_curve.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

// The rate at t over a built interpolation: its value up to the last node
// time, the continued last segment after it.
template <class Interpolation>
[[nodiscard]] Real inflation_rate_from_nodes(const Interpolation& interpolation, Real t) {
    const Real t_last = interpolation.x().back();
    if (t <= t_last) return interpolation.value(t);
    const Real v = interpolation.value(t_last);
    const Real s = interpolation.derivative(t_last);
    return v + (t - t_last) * s;
}

template <Interpolator I>
class InflationNodes {
public:
    // Checks, in this order: at least two dates ("too few dates: {}"), as many
    // rates as dates ("indices/dates count mismatch: {rates} vs {dates}"),
    // every rate after the first greater than -1 and not NaN
    // (`bad_rate_message`); then the node times (their errors pass through)
    // and the interpolation (its errors pass through). The first rate is
    // exempt from the rate test.
    InflationNodes(Date reference_date, std::vector<Date> dates, std::vector<Real> rates,
                   const DayCounter& day_counter, std::string_view bad_rate_message);

    // "interpolation not set up: call setup_interpolation first" without an
    // interpolation (a constructed store always has one).
    [[nodiscard]] Real rate(Real t) const { return inflation_rate_from_nodes(curve_.interpolation(), t); }

    [[nodiscard]] std::span<const Date> dates() const noexcept { return dates_; }
    [[nodiscard]] std::span<const Real> times() const noexcept { return curve_.times(); }
    [[nodiscard]] std::span<const Real> rates() const noexcept { return curve_.data(); }

private:
    std::vector<Date> dates_;
    InterpolatedCurve<I> curve_;
};

extern template class InflationNodes<Linear>;

}  // namespace orvane
