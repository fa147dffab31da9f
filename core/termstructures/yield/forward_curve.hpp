// InterpolatedForwardCurve: a yield curve on dated instantaneous forward
// rates, backward-flat between nodes and flat at the last forward beyond
// them. One node suffices. Immutable: it observes nothing and never notifies.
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

// Built for the selector BackwardFlat.
template <class I>
class InterpolatedForwardCurve final : public YieldTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // At least one date, strictly increasing, and as many forwards.
    [[nodiscard]] static std::shared_ptr<InterpolatedForwardCurve> with_calendar(std::vector<Date> dates,
                                                                                 std::vector<Real> forwards,
                                                                                 DayCounter day_counter,
                                                                                 std::optional<Calendar> calendar);

    InterpolatedForwardCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes, TermStructureBase base);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The last node date.
    [[nodiscard]] Date max_date() const override { return dates_.back(); }
    // The last node time, as the default computes it, without recomputing it.
    [[nodiscard]] Real max_time() const override { return nodes_.times().back(); }
    [[nodiscard]] Real discount_impl(Real t) const override;
    [[nodiscard]] const YieldTermStructure* as_any() const noexcept override { return this; }

    [[nodiscard]] std::span<const Date> dates() const noexcept { return dates_; }
    [[nodiscard]] std::span<const Real> times() const noexcept { return nodes_.times(); }
    [[nodiscard]] std::span<const Real> forwards() const noexcept { return nodes_.data(); }

private:
    std::vector<Date> dates_;
    InterpolatedCurve<I> nodes_;
    TermStructureBase base_;
};

extern template class InterpolatedForwardCurve<BackwardFlat>;

}  // namespace orvane
