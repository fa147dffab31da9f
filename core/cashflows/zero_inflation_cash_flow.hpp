// ZeroInflationCashFlow: one payment indexed to the growth of a price index
// between two observation dates, notional × (I(end) / I(start) − 1), each
// level read with an observation lag, flat or interpolated within its
// publication period. It is the inflation leg of a zero-coupon inflation swap.
//
// Nothing is cached: every amount reads the index again. The flow hears the
// index's changes (fixings, evaluation date, forecasting curve) through its
// indexed-flow record and passes them to its own observers.
#pragma once

#include <memory>
#include <optional>

#include "core/cashflows/cash_flow.hpp"
#include "core/cashflows/indexed_cash_flow.hpp"
#include "core/indexes/cpi.hpp"
#include "core/indexes/inflation_index.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

class ZeroInflationCashFlow final : public CashFlow {
    struct Key {
        explicit Key() = default;
    };

public:
    // A growth-only flow paying on `payment_date`; its base date is
    // start_date − observation_lag and its fixing date end_date −
    // observation_lag (plain date steps: one that leaves 1901-2199 fails with
    // the date range message). A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<ZeroInflationCashFlow> make(
        Real notional, std::shared_ptr<const ZeroInflationIndex> index, CpiInterpolationType interpolation,
        Date start_date, Date end_date, const Period& observation_lag, Date payment_date);

    ZeroInflationCashFlow(Key, Real notional, std::shared_ptr<const ZeroInflationIndex> index,
                          CpiInterpolationType interpolation, Date start_date, Date end_date,
                          const Period& observation_lag, Date base_date, Date fixing_date, Date payment_date);

    [[nodiscard]] const Observable& observable() const override { return indexed_.observable(); }
    // The payment date.
    [[nodiscard]] Date date() const override { return indexed_.payment_date(); }
    // notional × (I1 / I0 − 1), I0 and I1 the lagged index levels of the
    // start and end dates; the index's errors pass through.
    [[nodiscard]] Real amount() const override;
    [[nodiscard]] std::optional<Date> ex_coupon_date() const override { return std::nullopt; }
    [[nodiscard]] const Coupon* as_coupon() const override { return nullptr; }
    // The index's.
    [[nodiscard]] const Settings* index_settings() const noexcept override;

    // The two lagged index levels the amount is made of.
    [[nodiscard]] Real base_fixing() const;
    [[nodiscard]] Real end_fixing() const;

    [[nodiscard]] const IndexedCashFlow<ZeroInflationIndex>& indexed() const noexcept { return indexed_; }
    [[nodiscard]] const std::shared_ptr<const ZeroInflationIndex>& index() const noexcept { return indexed_.index(); }
    [[nodiscard]] Real notional() const noexcept { return indexed_.notional(); }
    [[nodiscard]] bool growth_only() const noexcept { return indexed_.growth_only(); }
    // start date − lag and end date − lag, for reporting; the amount lags the
    // unlagged dates itself.
    [[nodiscard]] Date base_date() const noexcept { return indexed_.base_date(); }
    [[nodiscard]] Date fixing_date() const noexcept { return indexed_.fixing_date(); }
    [[nodiscard]] Date start_date() const noexcept { return start_date_; }
    [[nodiscard]] Date end_date() const noexcept { return end_date_; }
    [[nodiscard]] const Period& observation_lag() const noexcept { return observation_lag_; }
    [[nodiscard]] CpiInterpolationType interpolation() const noexcept { return interpolation_; }

private:
    Period observation_lag_;
    IndexedCashFlow<ZeroInflationIndex> indexed_;
    Date start_date_;
    Date end_date_;
    CpiInterpolationType interpolation_;
};

}  // namespace orvane
