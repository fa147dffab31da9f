// PiecewiseYoYInflationCurve<I>: a year-on-year inflation curve whose nodes
// are bootstrapped from year-on-year inflation swap helpers: node 0 on the
// base date holding the base year-on-year rate (never solved), one node per
// alive helper pillar. Built only with Linear.
//
// Lazy as the zero curve: construction records the inputs and wires the
// observers; the shared iterative bootstrap runs on the first query and
// after any helper notifies or a seasonality is installed.
#pragma once

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/termstructures/inflation/inflation_helper.hpp"
#include "core/termstructures/inflation/inflation_term_structure.hpp"
#include "core/termstructures/inflation/inflation_traits.hpp"
#include "core/termstructures/inflation/piecewise_inflation_state.hpp"
#include "core/termstructures/inflation/seasonality.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/frequency.hpp"
#include "core/types.hpp"

namespace orvane {

template <class I>
class PiecewiseYoYInflationCurve final : public YoYInflationTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    using traits_type = YoYInflationTraits;
    using interpolator_type = I;
    using helper_type = YoYInflationHelper;
    using term_structure_type = YoYInflationTermStructure;

    // The bootstrap accuracy (its options carry none).
    static constexpr Real DEFAULT_ACCURACY = 1e-12;

    // "no bootstrap helpers given" for an empty list, "curve and helpers must
    // share settings" for helpers on two Settings objects; then the curve listens
    // to every helper and checks the seasonality (its error fails the
    // construction).
    [[nodiscard]] static std::shared_ptr<PiecewiseYoYInflationCurve> make(
        Date reference_date, Date base_date, Real base_yoy_rate, Frequency frequency, DayCounter day_counter,
        std::vector<std::shared_ptr<YoYInflationHelper>> helpers,
        std::shared_ptr<const Seasonality> seasonality = nullptr);

    PiecewiseYoYInflationCurve(Key, Date reference_date, Date base_date, Real base_yoy_rate, Frequency frequency,
                               DayCounter day_counter, std::vector<std::shared_ptr<YoYInflationHelper>> helpers,
                               std::shared_ptr<const Seasonality> seasonality);

    // ---- queries of its own ----

    // Bootstraps unless the nodes are up to date; throws the failure, and
    // the next query tries again.
    void calculate() const;
    // Copies of the node dates (the base date first), times and values, after
    // calculating.
    [[nodiscard]] std::vector<Date> dates() const;
    [[nodiscard]] std::vector<Real> times() const;
    [[nodiscard]] std::vector<Real> data() const;
    [[nodiscard]] std::vector<std::pair<Date, Real>> nodes() const;

    // ---- term structure ----

    [[nodiscard]] const InflationTermStructureBase& inflation_base() const override { return base_; }
    [[nodiscard]] const Observable& observable() const override { return state_.observable(); }
    [[nodiscard]] ObserverPtr updater() const override { return state_.updater(); }
    // The Settings the helpers price on: their dates move with it.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const override { return followed_; }
    void register_upstream(const ObserverPtr& observer) const override { state_.register_upstream(observer); }
    // Calculates (ignoring a failure), then the latest date of the last node
    // set-up, else the reference date (the null date if that fails too).
    [[nodiscard]] Date max_date() const override;
    void update_after_seasonality_change() const override { state_.update(); }
    // Calculates, then reads the interpolation ("curve not bootstrapped: no
    // interpolation available" without one).
    [[nodiscard]] Real yoy_rate_impl(Real t) const override;

    // ---- what the bootstrap uses ----

    [[nodiscard]] Date initial_date() const { return base_date(); }
    // "base rate not available" without one.
    [[nodiscard]] Real initial_value() const { return base_rate(); }
    [[nodiscard]] std::shared_ptr<YoYInflationTermStructure> term_structure_shared() const;
    [[nodiscard]] std::span<const std::shared_ptr<YoYInflationHelper>> helpers() const noexcept {
        return state_.helpers();
    }
    [[nodiscard]] Real accuracy() const noexcept { return state_.accuracy(); }
    [[nodiscard]] Cell<CurveData<I>>& node_store() const noexcept { return state_.node_store(); }
    [[nodiscard]] const I& interpolator() const noexcept { return state_.interpolator(); }

private:
    PiecewiseInflationState<YoYInflationHelper, I> state_;
    InflationTermStructureBase base_;
    std::weak_ptr<YoYInflationTermStructure> self_;
    // What the helpers price on (require_shared_settings), set when made.
    std::shared_ptr<Settings> followed_;
};

extern template class PiecewiseYoYInflationCurve<Linear>;

}  // namespace orvane
