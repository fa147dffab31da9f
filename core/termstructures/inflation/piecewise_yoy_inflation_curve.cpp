/*
 * Provides a year-on-year inflation curve whose nodes are solved from helpers on demand. make
 * wires the curve to its helpers, and queries that need nodes call calculate first, which runs the
 * bootstrap only when the stored nodes are out of date. The bootstrap works on the curve itself
 * and writes into the node store in state_, from which the queries then read.
 */
#include "core/termstructures/inflation/piecewise_yoy_inflation_curve.hpp"

#include "core/error.hpp"

namespace orvane {

template <class I>
PiecewiseYoYInflationCurve<I>::PiecewiseYoYInflationCurve(Key, Date reference_date, Date base_date,
                                                          Real base_yoy_rate, Frequency frequency,
                                                          DayCounter day_counter,
                                                          std::vector<std::shared_ptr<YoYInflationHelper>> helpers,
                                                          std::shared_ptr<const Seasonality> seasonality)
    : state_(std::move(helpers), DEFAULT_ACCURACY, I()),
      base_(InflationTermStructureBase::with_reference_date(reference_date, base_date, frequency,
                                                            std::move(day_counter), base_yoy_rate,
                                                            std::move(seasonality))) {}

template <class I>
std::shared_ptr<PiecewiseYoYInflationCurve<I>> PiecewiseYoYInflationCurve<I>::make(
    Date reference_date, Date base_date, Real base_yoy_rate, Frequency frequency, DayCounter day_counter,
    std::vector<std::shared_ptr<YoYInflationHelper>> helpers, std::shared_ptr<const Seasonality> seasonality) {
    // The state's constructor makes this check too, but the settings lookup below comes earlier
    // and needs a helper to read from.
    if (helpers.empty()) piecewise_inflation_detail::fail_no_helpers();
    // Must come before the helpers are moved into the curve.
    std::shared_ptr<Settings> settings = require_shared_settings(helpers);
    auto curve = std::make_shared<PiecewiseYoYInflationCurve>(Key(), reference_date, base_date, base_yoy_rate,
                                                              frequency, std::move(day_counter), std::move(helpers),
                                                              std::move(seasonality));
    // Set here because a constructor has no shared pointer to its own object yet. The curve holds
    // itself only weakly, since an owning pointer would keep it alive for ever.
    curve->self_ = std::static_pointer_cast<YoYInflationTermStructure>(curve);
    curve->followed_ = std::move(settings);
    curve->state_.register_with_helpers();
    curve->check_seasonality();
    return curve;
}

template <class I>
void PiecewiseYoYInflationCurve<I>::calculate() const {
    // The state is marked calculated while the body runs, so a query made by the bootstrap does
    // not start a second one. If the body throws, the mark is withdrawn and the next query tries
    // again.
    state_.calculate([this] { state_.bootstrap().calculate(*this); });
}

template <class I>
std::vector<Date> PiecewiseYoYInflationCurve<I>::dates() const {
    // Has to precede the copy, which would otherwise return old nodes or none.
    calculate();
    return state_.dates();
}

template <class I>
std::vector<Real> PiecewiseYoYInflationCurve<I>::times() const {
    calculate();
    return state_.times();
}

template <class I>
std::vector<Real> PiecewiseYoYInflationCurve<I>::data() const {
    calculate();
    return state_.data();
}

template <class I>
std::vector<std::pair<Date, Real>> PiecewiseYoYInflationCurve<I>::nodes() const {
    calculate();
    return state_.nodes();
}

template <class I>
Date PiecewiseYoYInflationCurve<I>::max_date() const {
    // Unlike the node queries, this does not pass on a CoreError from the bootstrap; it falls back
    // to the last node set-up, then the reference date, then a null date.
    return piecewise_inflation_detail::max_date_of(*this, state_);
}

template <class I>
Real PiecewiseYoYInflationCurve<I>::yoy_rate_impl(Real t) const {
    // During a bootstrap this returns at once, and the rate comes from the interpolation as built
    // so far.
    calculate();
    return state_.rate(t);
}

template <class I>
std::shared_ptr<YoYInflationTermStructure> PiecewiseYoYInflationCurve<I>::term_structure_shared() const {
    // Locking fails once the last outside owner has let go, and the caller then gets an error
    // instead of a null pointer.
    auto curve = self_.lock();
    if (!curve) piecewise_inflation_detail::fail_dropped();
    return curve;
}

template class PiecewiseYoYInflationCurve<Linear>;

}  // namespace orvane
