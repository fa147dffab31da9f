// InflationSwapHelper: what the zero-coupon and year-on-year inflation swap
// helpers share. Each owns a swap on a private copy of the caller's index,
// linked to a curve handle of the helper's own that a bootstrap points
// weakly at the curve being built (the caller's index is never relinked);
// the swap is rebuilt at each evaluation-date change and kept in a slot with
// the error of a rebuild that failed; the implied quote is its fair rate.
//
// The concrete helper supplies the swap (initialize_dates through
// rebuild_swap), its engine and whatever it discounts on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "core/error.hpp"
#include "core/indexes/cpi.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/inflation/inflation_helper.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

template <class TS, class Index, class Swap>
class InflationSwapHelper : public BootstrapHelper<TS>, public RelativeDateRateHelper {
public:
    // The swap, or the error that kept it from being built.
    using SwapSlot = std::variant<std::shared_ptr<Swap>, CoreError>;

    [[nodiscard]] const BootstrapHelperBase<TS>& base() const override { return base_; }
    // The fair rate of the swap on the linked curve, or the error of its last
    // rebuild; the valuation's errors pass through.
    [[nodiscard]] Real implied_quote() const override { return inflation_helper_detail::slot_fair_rate(swap_); }
    // Relinks the helper's own curve handle weakly to `curve` (the index copy
    // does not hear it), then links the base.
    void set_term_structure(const std::shared_ptr<TS>& curve) const override {
        curve_.link_to_weak(curve);
        base_.set_term_structure(curve);
    }

    // The swap, or its construction error thrown.
    [[nodiscard]] std::shared_ptr<Swap> swap() const { return inflation_helper_detail::slot_swap(swap_); }
    [[nodiscard]] const SwapSlot& swap_slot() const noexcept { return swap_; }

    [[nodiscard]] const Period& swap_obs_lag() const noexcept { return swap_obs_lag_; }
    [[nodiscard]] Date maturity() const noexcept { return maturity_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] BusinessDayConvention payment_convention() const noexcept { return payment_convention_; }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    // The helper's own copy of the index, forecasting from the helper's handle.
    [[nodiscard]] const std::shared_ptr<Index>& index() const noexcept { return index_; }

protected:
    InflationSwapHelper(Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
                        BusinessDayConvention payment_convention, DayCounter day_counter, const Index& index,
                        CpiInterpolationType interpolation, std::shared_ptr<Settings> settings,
                        std::function<void()> relink)
        : base_(BootstrapHelperBase<TS>::new_relative(std::move(quote), settings, true, std::move(relink))),
          settings_(std::move(settings)),
          swap_obs_lag_(swap_obs_lag),
          maturity_(maturity),
          calendar_(std::move(calendar)),
          payment_convention_(payment_convention),
          day_counter_(std::move(day_counter)),
          interpolation_(interpolation),
          curve_(RelinkableHandle<TS>::empty()),
          index_(index.clone_linked_to(curve_)) {
        // Relinking the handle during a bootstrap is no news for the index copy.
        curve_.unregister_observer(index_->base().forwarder());
        index_->observable().register_observer(base_.forwarder());
    }

    // The dates into the base, then the swap for the current evaluation
    // date, whose error is thrown.
    void start(const InflationHelperDates& dates) {
        base_.set_earliest_date(dates.earliest);
        base_.set_latest_date(dates.latest);
        base_.set_pillar_date(dates.pillar);
        initialize_dates();
        (void)inflation_helper_detail::slot_swap(swap_);
    }

    // The slot takes the swap `build` makes from the evaluation date, priced
    // by `engine`, or the error that kept it from being built ("no
    // evaluation date set: the helper's swap starts at it" without one).
    template <class Build>
    void rebuild_swap(const std::shared_ptr<DiscountingSwapEngine>& engine, Build&& build) {
        const std::optional<Date> today = settings_->evaluation_date();
        if (!today) {
            swap_ = inflation_helper_detail::no_evaluation_date();
            return;
        }
        try {
            std::shared_ptr<Swap> swap = build(*today);
            swap->set_pricing_engine(engine);
            swap_ = std::move(swap);
        } catch (const CoreError& e) {
            swap_ = e;
        }
    }

    BootstrapHelperBase<TS> base_;
    std::shared_ptr<Settings> settings_;
    Period swap_obs_lag_;
    Date maturity_;
    Calendar calendar_;
    BusinessDayConvention payment_convention_;
    DayCounter day_counter_;
    CpiInterpolationType interpolation_;
    RelinkableHandle<TS> curve_;
    std::shared_ptr<Index> index_;
    SwapSlot swap_;
};

}  // namespace orvane
