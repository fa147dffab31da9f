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
#include <string>

#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/instruments/year_on_year_inflation_swap.hpp"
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

class YearOnYearInflationSwapHelper final
    : public InflationSwapHelper<YoYInflationTermStructure, YoYInflationIndex, YearOnYearInflationSwap> {
    struct Key {
        explicit Key() = default;
    };

public:
    // "helper and index must share settings" unless the index holds the
    // very `settings` object; the dates of inflation_helper_dates; then the
    // swap built for the current evaluation date, whose error fails the
    // construction ("no evaluation date set: the helper's swap starts at it"
    // without one, "invalid schedule date range" for a maturity not after
    // it, ...). A null index or settings is a fatal fault.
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

    // Rebuilds the swap from the current evaluation date.
    void initialize_dates() override;
    // What the helper is, as bootstrap messages name it.
    [[nodiscard]] std::string description() const override;

    [[nodiscard]] CpiInterpolationType interpolation() const noexcept { return interpolation_; }
    [[nodiscard]] const Handle<YieldTermStructure>& nominal_term_structure() const noexcept { return nominal_; }

private:
    Handle<YieldTermStructure> nominal_;
    std::shared_ptr<DiscountingSwapEngine> engine_;
};

}  // namespace orvane
