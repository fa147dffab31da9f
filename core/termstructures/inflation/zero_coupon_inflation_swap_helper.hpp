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
#include <string>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/zero_coupon_inflation_swap.hpp"
#include "core/patterns/handle.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/termstructures/inflation/inflation_helper.hpp"
#include "core/termstructures/inflation/inflation_swap_helper.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/calendar.hpp"
#include "core/time/date.hpp"
#include "core/time/day_counter.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class Settings;

class ZeroCouponInflationSwapHelper final
    : public InflationSwapHelper<ZeroInflationTermStructure, ZeroInflationIndex, ZeroCouponInflationSwap> {
    struct Key {
        explicit Key() = default;
    };

public:
    // "helper and index must share settings" unless the index holds the
    // very `settings` object; the dates of inflation_helper_dates; then the
    // swap built for the current evaluation date, whose error fails the
    // construction ("no evaluation date set: the helper's swap starts at it"
    // without one, the swap's observation-lag checks, ...). A null index or
    // settings is a fatal fault.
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

    // Rebuilds the swap from the current evaluation date.
    void initialize_dates() override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;

    [[nodiscard]] CpiInterpolationType observation_interpolation() const noexcept { return interpolation_; }
    // The private zero-rate curve the swap is discounted on.
    [[nodiscard]] const Handle<YieldTermStructure>& discount_handle() const noexcept { return discount_; }

private:
    Handle<YieldTermStructure> discount_;
    std::shared_ptr<DiscountingSwapEngine> engine_;
};

}  // namespace orvane
