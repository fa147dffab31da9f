/*
 * Pays an amount set by an inflation index observed, with a lag, at a start and an end date. The
 * lagged dates are worked out in make and handed to indexed_, which holds the index and notional;
 * amount then reads both fixings and lets indexed_ turn them into money. Fixings are not stored
 * here, so each call to amount reads them again.
 */
#include "core/cashflows/zero_inflation_cash_flow.hpp"

#include <utility>

#include "core/indexes/inflation_period.hpp"
#include "support/assert.hpp"

namespace orvane {

std::shared_ptr<ZeroInflationCashFlow> ZeroInflationCashFlow::make(
    Real notional, std::shared_ptr<const ZeroInflationIndex> index, CpiInterpolationType interpolation,
    Date start_date, Date end_date, const Period& observation_lag, Date payment_date) {
    // Later methods dereference the index without a check, so a null one has to stop here.
    ORV_ASSERT(index != nullptr, "null inflation index");
    const Date base_date = subtract_within_range(start_date, observation_lag);
    const Date fixing_date = subtract_within_range(end_date, observation_lag);
    return std::make_shared<ZeroInflationCashFlow>(Key(), notional, std::move(index), interpolation, start_date,
                                                   end_date, observation_lag, base_date, fixing_date, payment_date);
}

ZeroInflationCashFlow::ZeroInflationCashFlow(Key, Real notional, std::shared_ptr<const ZeroInflationIndex> index,
                                             CpiInterpolationType interpolation, Date start_date, Date end_date,
                                             const Period& observation_lag, Date base_date, Date fixing_date,
                                             Date payment_date)
    : observation_lag_(observation_lag),
      indexed_(std::move(index), base_date, fixing_date, payment_date, true, notional),
      start_date_(start_date),
      end_date_(end_date),
      interpolation_(interpolation) {}

Real ZeroInflationCashFlow::base_fixing() const {
    // Takes the unlagged start date, because the lag is passed along with it; giving the base date
    // instead would apply the lag twice.
    return Cpi::lagged_fixing(*indexed_.index(), start_date_, observation_lag_, interpolation_);
}

Real ZeroInflationCashFlow::end_fixing() const {
    return Cpi::lagged_fixing(*indexed_.index(), end_date_, observation_lag_, interpolation_);
}

Real ZeroInflationCashFlow::amount() const {
    const Real i0 = base_fixing();
    const Real i1 = end_fixing();
    // The interpolation type was not given to indexed_, so the fixings are worked out here and
    // passed in.
    return indexed_.amount_from(i0, i1);
}

const Settings* ZeroInflationCashFlow::index_settings() const noexcept { return indexed_.index()->settings().get(); }

}  // namespace orvane
