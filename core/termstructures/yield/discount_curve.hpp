// InterpolatedDiscountCurve: a yield curve on dated discount factors, the
// first exactly 1 on the reference date, interpolated log-linearly or by
// cubic splines; past the last node it continues with a flat instantaneous
// forward. Immutable: it observes nothing and never notifies.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/termstructures/interpolated_curve.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/types.hpp"

namespace orvane {

// Built for the selectors LogLinear and Cubic.
template <class I>
class InterpolatedDiscountCurve final : public YieldTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // At least two strictly increasing dates and as many discount factors,
    // the first exactly 1.0 and the others positive.
    [[nodiscard]] static std::shared_ptr<InterpolatedDiscountCurve> make(std::vector<Date> dates,
                                                                         std::vector<Real> discounts,
                                                                         DayCounter day_counter,
                                                                         std::optional<Calendar> calendar);

    InterpolatedDiscountCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes, TermStructureBase base);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The last node date.
    [[nodiscard]] Date max_date() const override { return dates_.back(); }
    // The last node time: the year fraction from the first to the last node
    // date, as the default computes it, without recomputing it per query.
    [[nodiscard]] Real max_time() const override { return nodes_.times().back(); }
    [[nodiscard]] Real discount_impl(Real t) const override;
    [[nodiscard]] const YieldTermStructure* as_any() const noexcept override { return this; }

    [[nodiscard]] std::span<const Date> dates() const noexcept { return dates_; }
    [[nodiscard]] std::span<const Real> times() const noexcept { return nodes_.times(); }
    [[nodiscard]] std::span<const Real> discounts() const noexcept { return nodes_.data(); }

private:
    std::vector<Date> dates_;
    InterpolatedCurve<I> nodes_;
    TermStructureBase base_;
};

extern template class InterpolatedDiscountCurve<LogLinear>;
extern template class InterpolatedDiscountCurve<Cubic>;

}  // namespace orvane
