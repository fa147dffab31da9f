// InterpolatedZeroCurve: a yield curve on dated zero rates, quoted in any
// compounding and stored as continuously compounded zero yields, interpolated
// linearly or by cubic splines; past the last node it continues with a flat
// instantaneous forward. Immutable: it observes nothing and never notifies.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/time/compounding.hpp"
#include "core/termstructures/interpolated_curve.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

// Built for the selectors Linear and Cubic.
template <class I>
class InterpolatedZeroCurve final : public YieldTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    // At least two strictly increasing dates and as many yields, quoted in
    // `compounding` at `frequency` under `day_counter` (the frequency is
    // ignored for Continuous). The first yield, at time 0, is converted over
    // one day of a 365-day year.
    [[nodiscard]] static std::shared_ptr<InterpolatedZeroCurve> with_compounding(
        std::vector<Date> dates, std::vector<Real> yields, DayCounter day_counter, std::optional<Calendar> calendar,
        Compounding compounding, Frequency frequency);

    InterpolatedZeroCurve(Key, std::vector<Date> dates, InterpolatedCurve<I> nodes, TermStructureBase base);

    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The last node date.
    [[nodiscard]] Date max_date() const override { return dates_.back(); }
    // The last node time, as the default computes it, without recomputing it.
    [[nodiscard]] Real max_time() const override { return nodes_.times().back(); }
    [[nodiscard]] Real discount_impl(Real t) const override;

    [[nodiscard]] std::span<const Date> dates() const noexcept { return dates_; }
    [[nodiscard]] std::span<const Real> times() const noexcept { return nodes_.times(); }
    // The continuously compounded node yields.
    [[nodiscard]] std::span<const Real> zero_yields() const noexcept { return nodes_.data(); }

private:
    std::vector<Date> dates_;
    InterpolatedCurve<I> nodes_;
    TermStructureBase base_;
};

extern template class InterpolatedZeroCurve<Linear>;
extern template class InterpolatedZeroCurve<Cubic>;

}  // namespace orvane
