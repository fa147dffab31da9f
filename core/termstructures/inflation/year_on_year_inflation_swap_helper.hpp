// YearOnYearInflationSwapHelper: a quoted year-on-year inflation swap rate
// as a bootstrap helper of a year-on-year inflation curve.
//
// The helper owns a unit-notional, zero-strike year-on-year swap (it pays
// fixed and receives inflation) on an annual schedule from the evaluation
// date to the maturity, priced with a discounting engine on the caller's
// nominal curve through a private copy of the caller's index, linked to a
// handle of the helper's own. During a bootstrap that handle points weakly
// at the curve being built; the caller's index is never relinked. The
// implied quote is the swap's fair rate, recalculated (not rebuilt) at each
// solver step.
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
#include "core/instruments/year_on_year_inflation_swap.hpp"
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

class YearOnYearInflationSwapHelper final : public YoYInflationHelper, public RelativeDateRateHelper {
    struct Key {
        explicit Key() = default;
    };

public:
    // The swap, or the error that kept it from being built.
    using SwapSlot = std::variant<std::shared_ptr<YearOnYearInflationSwap>, CoreError>;

    // The dates of inflation_helper_dates; then the swap built for the
    // current evaluation date, whose error fails the construction ("no
    // evaluation date set: the helper's swap starts at it" without one,
    // "invalid schedule date range" for a maturity not after it, ...). A
    // null index or settings is a fatal fault.
    [[nodiscard]] static std::shared_ptr<YearOnYearInflationSwapHelper> make(
        Handle<Quote> quote, const Period& swap_obs_lag, Date maturity, Calendar calendar,
        BusinessDayConvention payment_convention, DayCounter day_counter, const YoYInflationIndex& index,
        CpiInterpolationType interpolation, Handle<YieldTermStructure> nominal_term_structure, Pillar pillar,
        Date custom_pillar_date, std::shared_ptr<Settings> settings);

    YearOnYearInflationSwapHelper(Key, Handle<Quote> quote, const Period& swap_obs_lag, Date maturity,
                                  Calendar calendar, BusinessDayConvention payment_convention,
                                  DayCounter day_counter, const YoYInflationIndex& index,
                                  CpiInterpolationType interpolation,
                                  Handle<YieldTermStructure> nominal_term_structure,
                                  std::shared_ptr<Settings> settings,
                                  SelfLink<YearOnYearInflationSwapHelper> self);

    // ---- helper ----

    [[nodiscard]] const BootstrapHelperBase<YoYInflationTermStructure>& base() const override { return base_; }
    // The fair rate of the swap on the linked curve, or the error of its last
    // rebuild; errors of the valuation pass through, "result not available"
    // when the engine gives no fair rate.
    [[nodiscard]] Real implied_quote() const override;
    // Relinks the helper's own curve handle weakly to `curve` (the index copy
    // does not hear it), then links the base.
    void set_term_structure(const std::shared_ptr<YoYInflationTermStructure>& curve) const override;
    // Rebuilds the swap from the current evaluation date.
    void initialize_dates() override;

    // The swap, or its construction error thrown.
    [[nodiscard]] std::shared_ptr<YearOnYearInflationSwap> swap() const;
    [[nodiscard]] const SwapSlot& swap_slot() const noexcept { return swap_; }

    [[nodiscard]] const Period& swap_obs_lag() const noexcept { return swap_obs_lag_; }
    [[nodiscard]] Date maturity() const noexcept { return maturity_; }
    [[nodiscard]] const Calendar& calendar() const noexcept { return calendar_; }
    [[nodiscard]] BusinessDayConvention payment_convention() const noexcept { return payment_convention_; }
    [[nodiscard]] const DayCounter& day_counter() const noexcept { return day_counter_; }
    // The helper's own copy of the index, forecasting from the helper's handle.
    [[nodiscard]] const std::shared_ptr<YoYInflationIndex>& index() const noexcept { return index_; }
    [[nodiscard]] CpiInterpolationType interpolation() const noexcept { return interpolation_; }
    [[nodiscard]] const Handle<YieldTermStructure>& nominal_term_structure() const noexcept { return nominal_; }

private:
    BootstrapHelperBase<YoYInflationTermStructure> base_;
    std::shared_ptr<Settings> settings_;
    Period swap_obs_lag_;
    Date maturity_;
    Calendar calendar_;
    BusinessDayConvention payment_convention_;
    DayCounter day_counter_;
    CpiInterpolationType interpolation_;
    RelinkableHandle<YoYInflationTermStructure> curve_;
    std::shared_ptr<YoYInflationIndex> index_;
    Handle<YieldTermStructure> nominal_;
    std::shared_ptr<DiscountingSwapEngine> engine_;
    SwapSlot swap_;
};

}  // namespace orvane
