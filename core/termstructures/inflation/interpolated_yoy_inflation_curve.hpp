// InterpolatedYoYInflationCurve: an inflation curve given by (date, rate) nodes of
// year-on-year inflation rates, interpolated in rate against time, with no bootstrap.
// The first node sits on the base date, which normally precedes the
// reference date. Beyond the last node the last segment continues linearly.
//
// Immutable apart from the seasonality: installing or clearing one notifies
// the curve's observers. The curve observes nothing.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/termstructures/inflation/inflation_nodes.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "core/termstructures/inflation/seasonality.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

template <Interpolator I>
class InterpolatedYoYInflationCurve final : public YoYInflationTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // The node checks of InflationNodes (bad rates: "year-on-year inflation data
    // < -100 %"), then the base record (base date = first date, base rate =
    // first rate), then check_seasonality when a seasonality is given.
    [[nodiscard]] static std::shared_ptr<InterpolatedYoYInflationCurve> make(
        Date reference_date, std::vector<Date> dates, std::vector<Real> rates, Frequency frequency,
        DayCounter day_counter, std::shared_ptr<const Seasonality> seasonality = nullptr);

    InterpolatedYoYInflationCurve(Key, InflationNodes<I> nodes, InflationTermStructureBase base);

    [[nodiscard]] const InflationTermStructureBase& inflation_base() const override { return base_; }
    // The last node date.
    [[nodiscard]] Date max_date() const override { return nodes_.dates().back(); }
    [[nodiscard]] Real yoy_rate_impl(Real t) const override { return nodes_.rate(t); }

    [[nodiscard]] std::span<const Date> dates() const noexcept { return nodes_.dates(); }
    [[nodiscard]] std::span<const Real> times() const noexcept { return nodes_.times(); }
    [[nodiscard]] std::span<const Real> rates() const noexcept { return nodes_.rates(); }

private:
    InflationNodes<I> nodes_;
    InflationTermStructureBase base_;
};

extern template class InterpolatedYoYInflationCurve<Linear>;

}  // namespace orvane
