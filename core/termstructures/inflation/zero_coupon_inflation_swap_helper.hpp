// ZeroCouponInflationSwapHelper: a quoted zero-coupon inflation swap rate as
// a bootstrap helper of a zero-coupon inflation curve.
//
// The helper owns a unit-notional, zero-strike swap (it pays inflation and
// receives fixed) that starts at the evaluation date and prices through a
// private copy of the caller's index, linked to a handle of the helper's
// own. During a bootstrap that handle points weakly at the curve being
// built, so the swap's fair rate moves with the trial node; the caller's
// index is never relinked. The implied quote is that fair rate, computed
// from the inflation flow alone (no engine, no nominal curve), so a solver
// step reprices the swap without rebuilding it.
//
// The pillar and the other dates depend only on the maturity and the lags;
// an evaluation-date change rebuilds the swap, not the dates. A rebuild that
// fails keeps its error, which implied_quote reports.
#pragma once

#include <memory>
#include <variant>

#include "core/error.hpp"
#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/zero_coupon_inflation_swap.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/inflation/inflation_helper.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class ZeroCouponInflationSwapHelper final : public ZeroInflationHelper, public RelativeDateRateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // The swap, or the error that kept it from being built.
    using SwapSlot = std::variant<std::shared_ptr<ZeroCouponInflationSwap>, CoreError>;

    // The dates of inflation_helper_dates; then the swap built for the
    // current evaluation date, whose error fails the construction ("no
    // evaluation date set: the helper's swap starts at it" without one, the
    // swap's observation-lag checks, ...). A null index or settings is a
    // fatal fault.
    [[nodiscard]] static std::shared_ptr<ZeroCouponInflationSwapHelper> make(
        Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
        BusinessDayConvention payment_convention, DayCounter day_counter, const ZeroInflationIndex& index,
        CpiInterpolationType observation_interpolation, Pillar pillar, Date custom_pillar_date,
        std::shared_ptr<Settings> settings);

    ZeroCouponInflationSwapHelper(Key, Handle<Quote> quote, const Period& swap_obs_lag, Date maturity,
                                  Calendar calendar, BusinessDayConvention payment_convention,
                                  DayCounter day_counter, const ZeroInflationIndex& index,
                                  CpiInterpolationType observation_interpolation, std::shared_ptr<Settings> settings,
                                  SelfLink<ZeroCouponInflationSwapHelper> self);

    // ---- helper ----

    [[nodiscard]] const BootstrapHelperBase<ZeroInflationTermStructure>& base() const override { return base_; }
    // The fair rate of the swap on the linked curve, or the error of its last
    // rebuild; the index copy's fixing errors pass through.
    [[nodiscard]] Real implied_quote() const override;
    // Relinks the helper's own curve handle weakly to `curve` (the index copy
    // does not hear it), then links the base.
    void set_term_structure(const std::shared_ptr<ZeroInflationTermStructure>& curve) const override;
    // Rebuilds the swap from the current evaluation date.
    void initialize_dates() override;

    // The swap, or its construction error thrown.
    [[nodiscard]] std::shared_ptr<ZeroCouponInflationSwap> swap() const;
    [[nodiscard]] const SwapSlot& swap_slot() const noexcept { return swap_; }

    [[nodiscard]] const Period& swap_obs_lag() const noexcept { return swap_obs_lag_; }
    [[nodiscard]] Date maturity() const noexcept { return maturity_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] BusinessDayConvention payment_convention() const noexcept { return payment_convention_; }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    // The helper's own copy of the index, forecasting from the helper's handle.
    [[nodiscard]] const std::shared_ptr<ZeroInflationIndex>& index() const noexcept { return index_; }
    [[nodiscard]] CpiInterpolationType observation_interpolation() const noexcept { return interpolation_; }
    // The private zero-rate curve the swap is discounted on.
    [[nodiscard]] const Handle<YieldTermStructure>& discount_handle() const noexcept { return discount_; }

private:
    BootstrapHelperBase<ZeroInflationTermStructure> base_;
    std::shared_ptr<Settings> settings_;
    Period swap_obs_lag_;
    Date maturity_;
    Calendar calendar_;
    BusinessDayConvention payment_convention_;
    DayCounter day_counter_;
    CpiInterpolationType interpolation_;
    RelinkableHandle<ZeroInflationTermStructure> curve_;
    std::shared_ptr<ZeroInflationIndex> index_;
    Handle<YieldTermStructure> discount_;
    std::shared_ptr<DiscountingSwapEngine> engine_;
    SwapSlot swap_;
};

}  // namespace orvane
