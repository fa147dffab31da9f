// OvernightIndexFuture: a future that settles on the overnight rate realised
// over its reference period, compounded or averaged, quoted as 100 × (1 −
// rate) less a convexity adjustment read from a quote. It values itself,
// without a pricing engine: published fixings come from the Settings
// history through the index, the rest of the period is forecast on the
// index's forwarding curve. Its npv is the futures price.
//
// It observes the index, the convexity-adjustment handle and the index's
// Settings object.
#pragma once

#include <memory>
#include <optional>

#include "core/cashflows/rate_averaging.hpp"
#include "core/instruments/instrument.hpp"
#include "core/patterns/handle.hpp"
#include "core/quotes/quote.hpp"
#include "core/time/business_day_convention.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class OvernightIndex;
class Settings;

class OvernightIndexFuture final : public Instrument {
    struct Key {
        explicit Key() = default;
    };

public:
    // "invalid overnight future reference dates" unless the value date is
    // before the maturity and both lie in the supported date range. The
    // convexity handle may be empty. A null index is a fatal fault.
    [[nodiscard]] static std::shared_ptr<OvernightIndexFuture> make(std::shared_ptr<const OvernightIndex> index,
                                                                    Date value_date, Date maturity_date,
                                                                    Handle<Quote> convexity_adjustment,
                                                                    RateAveraging averaging_method);

    OvernightIndexFuture(Key, std::shared_ptr<const OvernightIndex> index, Date value_date, Date maturity_date,
                         Handle<Quote> convexity_adjustment, RateAveraging averaging_method);

    // 0.0 for an empty handle, else the quote's value; "convexity adjustment
    // must be finite" otherwise. Does not calculate the future.
    [[nodiscard]] Real convexity_adjustment() const;

    // The date adjusted on the index's fixing calendar.
    [[nodiscard]] static Date adjust_date(const OvernightIndex& index, Date date, BusinessDayConvention convention);
    // One business day later on the index's fixing calendar.
    [[nodiscard]] static Date next_date(const OvernightIndex& index, Date date);
    // The stored fixing of the date; "missing rate on {} for index {}" when
    // there is none.
    [[nodiscard]] static Real historical_rate(const OvernightIndex& index, Date date);

    // The latest date at which a calculation on evaluation date `today`
    // may read the forwarding curve, whatever fixings are stored: the
    // maturity, or the first business day after it where the period's last
    // overnight rate, still forecast, runs past a maturity that is not a
    // business day. Without an evaluation date, the latest over all of them.
    // Fails as adjust_date does.
    [[nodiscard]] Date latest_forecast_date(std::optional<Date> today) const;

    [[nodiscard]] const std::shared_ptr<const OvernightIndex>& index() const noexcept { return index_; }
    [[nodiscard]] const Handle<Quote>& convexity_adjustment_handle() const noexcept { return convexity_; }
    [[nodiscard]] Date value_date() const noexcept { return value_date_; }
    [[nodiscard]] Date maturity_date() const noexcept { return maturity_date_; }
    [[nodiscard]] RateAveraging averaging_method() const noexcept { return averaging_; }

    // The maturity date against the index's evaluation date: "no evaluation
    // date set: an event needs a reference date" without one. Public: the
    // expiry is part of what a futures holder asks.
    [[nodiscard]] bool is_expired() const override;

protected:
    // Fails with "evaluation date is not set", "invalid evaluation date", a
    // missing past fixing, the curve's errors, the convexity error and
    // "overnight future price must be finite".
    void perform_calculations() const override;

private:
    // The accrued quantity A over the period, by averaging method.
    [[nodiscard]] Real compounded_accrual(Date today) const;
    [[nodiscard]] Real averaged_accrual(Date today) const;

    std::shared_ptr<const OvernightIndex> index_;
    Handle<Quote> convexity_;
    Date value_date_;
    Date maturity_date_;
    RateAveraging averaging_;
};

}  // namespace orvane
