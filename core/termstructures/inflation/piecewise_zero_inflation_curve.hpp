// PiecewiseZeroInflationCurve<I>: a zero-coupon inflation curve whose nodes
// are bootstrapped from zero-coupon inflation swap helpers: node 0 on the
// base date (equal to node 1), one node per alive helper pillar. Built only
// with Linear.
//
// Construction records the inputs and wires the observers; the shared
// iterative bootstrap runs on the first query and after any helper notifies
// (a quote change, a helper re-dated by an evaluation-date change) or a
// seasonality is installed. A failed bootstrap is not cached.
//
// with_last_fixing_date takes the base date at every bootstrap from the
// latest fixing stored for an index (the first day of its publication
// period), through a copy of the index that forecasts from nothing; a new
// fixing invalidates the curve.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/indexes/inflation_index.hpp"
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
class PiecewiseZeroInflationCurve final : public ZeroInflationTermStructure {
    struct Key {
        explicit Key() = default;
    };

public:
    using traits_type = ZeroInflationTraits;
    using interpolator_type = I;
    using helper_type = ZeroInflationHelper;
    using term_structure_type = ZeroInflationTermStructure;
    // Where a lazy curve reads its base date: a date or a CoreError.
    using LazyBaseDate = std::function<Date()>;

    // The bootstrap accuracy (its options carry none).
    static constexpr Real DEFAULT_ACCURACY = 1e-14;

    // "no bootstrap helpers given" for an empty list, "curve and helpers must
    // share settings" for helpers on two Settings objects. The curve listens to
    // every helper; without a lazy base date the seasonality is checked now
    // (its error fails the construction), with one at every bootstrap.
    [[nodiscard]] static std::shared_ptr<PiecewiseZeroInflationCurve> build(
        Date reference_date, Date base_date, LazyBaseDate lazy_base_date, Frequency frequency, DayCounter day_counter,
        std::vector<std::shared_ptr<ZeroInflationHelper>> helpers,
        std::shared_ptr<const Seasonality> seasonality = nullptr);
    // build without a lazy base date.
    [[nodiscard]] static std::shared_ptr<PiecewiseZeroInflationCurve> make(
        Date reference_date, Date base_date, Frequency frequency, DayCounter day_counter,
        std::vector<std::shared_ptr<ZeroInflationHelper>> helpers,
        std::shared_ptr<const Seasonality> seasonality = nullptr);
    // The base date follows the latest fixing stored for `index` (read
    // through an unlinked copy, which the curve also listens to); until the
    // first bootstrap the base date is null. "curve and helpers must share
    // settings" unless every helper prices on the very Settings object the
    // index holds (a helper that reads none is not asked); then as build. A
    // null helper is a fatal fault.
    [[nodiscard]] static std::shared_ptr<PiecewiseZeroInflationCurve> with_last_fixing_date(
        Date reference_date, const ZeroInflationIndex& index, Frequency frequency, DayCounter day_counter,
        std::vector<std::shared_ptr<ZeroInflationHelper>> helpers,
        std::shared_ptr<const Seasonality> seasonality = nullptr);

    PiecewiseZeroInflationCurve(Key, Date reference_date, Date base_date, LazyBaseDate lazy_base_date,
                                Frequency frequency, DayCounter day_counter,
                                std::vector<std::shared_ptr<ZeroInflationHelper>> helpers,
                                std::shared_ptr<const Seasonality> seasonality);

    // ---- queries of its own ----

    // Bootstraps unless the nodes are up to date. A lazy curve first reads
    // its base date ("null lazy base date" for the null date) and checks its
    // seasonality. Throws the first failure; the next query tries again.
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
    // The helpers, and the index copy of a lazy curve.
    void register_upstream(const ObserverPtr& observer) const override;
    // Calculates (ignoring a failure), then the latest date of the last node
    // set-up, else the reference date (the null date if that fails too).
    [[nodiscard]] Date max_date() const override;
    // A lazy curve calculates first: base_date answers the null date when
    // that fails, try_base_date throws its error.
    [[nodiscard]] Date base_date() const override;
    [[nodiscard]] Date try_base_date() const override;
    void update_after_seasonality_change() const override { state_.update(); }
    // Calculates, then reads the interpolation ("curve not bootstrapped: no
    // interpolation available" without one).
    [[nodiscard]] Real zero_rate_impl(Real t) const override;

    // ---- what the bootstrap uses ----

    [[nodiscard]] Date initial_date() const { return resolved_base_date_; }
    [[nodiscard]] Real initial_value() const { return traits_type::start_value; }
    [[nodiscard]] std::shared_ptr<ZeroInflationTermStructure> term_structure_shared() const;
    [[nodiscard]] std::span<const std::shared_ptr<ZeroInflationHelper>> helpers() const noexcept {
        return state_.helpers();
    }
    [[nodiscard]] Real accuracy() const noexcept { return state_.accuracy(); }
    [[nodiscard]] Cell<CurveData<I>>& node_store() const noexcept { return state_.node_store(); }
    [[nodiscard]] const I& interpolator() const noexcept { return state_.interpolator(); }

private:
    PiecewiseInflationState<ZeroInflationHelper, I> state_;
    InflationTermStructureBase base_;
    LazyBaseDate lazy_base_date_;
    // The index copy a lazy curve listens to, or null.
    std::shared_ptr<const ZeroInflationIndex> fixings_source_;
    mutable Date resolved_base_date_;
    std::weak_ptr<ZeroInflationTermStructure> self_;
    // What the helpers price on (require_shared_settings), set when made.
    std::shared_ptr<Settings> followed_;
};

extern template class PiecewiseZeroInflationCurve<Linear>;

}  // namespace orvane
