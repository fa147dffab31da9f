#include "core/termstructures/inflation/zero_coupon_inflation_swap_helper.hpp"

#include <utility>

#include "core/settings.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/compounding.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<ZeroCouponInflationSwapHelper> ZeroCouponInflationSwapHelper::make(
    Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
    BusinessDayConvention payment_convention, DayCounter day_counter, const ZeroInflationIndex& index,
    CpiInterpolationType observation_interpolation, Pillar pillar, Date custom_pillar_date,
    std::shared_ptr<Settings> settings) {
    ORV_ASSERT(settings != nullptr, "an inflation swap helper needs a Settings object");
    const InflationHelperDates dates =
        inflation_helper_dates(maturity, swap_obs_lag, index.frequency(), index.availability_lag(),
                               observation_interpolation, pillar, custom_pillar_date);
    auto helper = make_self_linked<ZeroCouponInflationSwapHelper>(
        Key(), std::move(quote), swap_obs_lag, maturity, std::move(calendar), payment_convention,
        std::move(day_counter), index, observation_interpolation, std::move(settings));
    helper->base_.set_earliest_date(dates.earliest);
    helper->base_.set_latest_date(dates.latest);
    helper->base_.set_pillar_date(dates.pillar);
    helper->initialize_dates();
    if (const auto* error = std::get_if<CoreError>(&helper->swap_)) throw *error;
    return helper;
}

ZeroCouponInflationSwapHelper::ZeroCouponInflationSwapHelper(
    Key, Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
    BusinessDayConvention payment_convention, DayCounter day_counter, const ZeroInflationIndex& index,
    CpiInterpolationType observation_interpolation, std::shared_ptr<Settings> settings,
    SelfLink<ZeroCouponInflationSwapHelper> self)
    : base_(BootstrapHelperBase<ZeroInflationTermStructure>::new_relative(std::move(quote), settings, true,
                                                                       self.relink())),
      settings_(std::move(settings)),
      swap_obs_lag_(swap_obs_lag),
      maturity_(maturity),
      calendar_(std::move(calendar)),
      payment_convention_(payment_convention),
      day_counter_(std::move(day_counter)),
      interpolation_(observation_interpolation),
      curve_(RelinkableHandle<ZeroInflationTermStructure>::empty()),
      index_(index.clone_linked_to(curve_)),
      discount_(FlatForward::moving_with_rate(0, NullCalendar::make(), day_counter_, Compounding::Continuous,
                                              Frequency::Annual, settings_, 0.0)),
      engine_(DiscountingSwapEngine::make(discount_, std::nullopt, std::nullopt, std::nullopt, settings_)) {
    // Relinking the handle during a bootstrap is no news for the index copy.
    curve_.unregister_observer(index_->base().forwarder());
    index_->observable().register_observer(base_.forwarder());
    discount_.register_observer(base_.forwarder());
}

void ZeroCouponInflationSwapHelper::initialize_dates() {
    const std::optional<Date> today = settings_->evaluation_date();
    if (!today) {
        swap_ = inflation_helper_detail::no_evaluation_date();
        return;
    }
    try {
        auto swap = ZeroCouponInflationSwap::make(SwapType::Payer, 1.0, *today, maturity_, calendar_,
                                                  payment_convention_, day_counter_, 0.0, index_, swap_obs_lag_,
                                                  interpolation_, std::nullopt, std::nullopt, settings_);
        swap->set_pricing_engine(engine_);
        swap_ = std::move(swap);
    } catch (const CoreError& e) {
        swap_ = e;
    }
}

std::shared_ptr<ZeroCouponInflationSwap> ZeroCouponInflationSwapHelper::swap() const { return inflation_helper_detail::slot_swap(swap_); }

Real ZeroCouponInflationSwapHelper::implied_quote() const { return inflation_helper_detail::slot_fair_rate(swap_); }

void ZeroCouponInflationSwapHelper::set_term_structure(
    const std::shared_ptr<ZeroInflationTermStructure>& curve) const {
    curve_.link_to_weak(curve);
    base_.set_term_structure(curve);
}

}  // namespace orvane
