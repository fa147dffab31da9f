// IborCoupon: a floating coupon on an IBOR index. A fixing already published
// (before the evaluation date, or on it when the history holds it) is read
// from the history; a later one is forecast on the index's forwarding curve
// over the coupon's own window: at par (the default, see Settings) the window
// runs from the value date to the next coupon's value date, at least one day;
// otherwise it is the index tenor.
//
// rate() of a forecast coupon allocates nothing. The forecast window is kept
// once computed, for as long as what it depends on stays: the fixing date,
// the par-coupon setting and calendars that answer from constant rules.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/cashflows/floating_rate_coupon.hpp"
#include "core/indexes/ibor_index.hpp"

namespace orvane {

class IborCoupon : public FloatingRateCoupon {
public:
    // The forecast window of a coupon.
    struct ForecastWindow {
        Date value_date;
        Date end_date;
        Real spanning_time;
    };

    // As FloatingRateCoupon.
    IborCoupon(Date payment_date, Real nominal, Date start_date, Date end_date,
               std::optional<std::uint32_t> fixing_days, std::shared_ptr<const IborIndex> index, Real gearing,
               Real spread, std::optional<Date> ref_period_start, std::optional<Date> ref_period_end,
               std::optional<DayCounter> day_counter, bool in_arrears, std::optional<Date> ex_coupon_date,
               BusinessDayConvention fixing_convention);

    [[nodiscard]] static std::shared_ptr<IborCoupon> make(
        Date payment_date, Real nominal, Date start_date, Date end_date, std::optional<std::uint32_t> fixing_days,
        std::shared_ptr<const IborIndex> index, Real gearing = 1.0, Real spread = 0.0,
        std::optional<Date> ref_period_start = std::nullopt, std::optional<Date> ref_period_end = std::nullopt,
        std::optional<DayCounter> day_counter = std::nullopt, bool in_arrears = false,
        std::optional<Date> ex_coupon_date = std::nullopt,
        BusinessDayConvention fixing_convention = BusinessDayConvention::Preceding);

    [[nodiscard]] const IborIndex& ibor_index() const noexcept { return *ibor_index_; }
    [[nodiscard]] const std::shared_ptr<const IborIndex>& ibor_index_ptr() const noexcept { return ibor_index_; }

    // Whether the fixing is known: its date is before the evaluation date, or
    // on it and stored in the history. Fails with "no evaluation date set: an
    // ibor coupon needs a reference date".
    [[nodiscard]] bool has_fixed() const;
    // The value date (fixing days after the fixing date on the fixing
    // calendar), the window end and its year fraction under the index day
    // counter; a window that is not positive fails with "cannot calculate
    // forward rate between {} and {}: non positive time ({}) using {}
    // daycounter". An at-par window that would end past 31 December 2199
    // fails as well.
    [[nodiscard]] ForecastWindow forecast_fixing_dates() const;
    // The fixing from the history when has_fixed(), else the forecast over
    // forecast_fixing_dates().
    [[nodiscard]] Real index_fixing() const;

    // "pricer not set" without a pricer; otherwise the pricer's swaplet rate
    // for index_fixing() (an error of the fixing is handed to the pricer,
    // which may report its own error first).
    [[nodiscard]] Real rate() const override;

private:
    friend class CappedFlooredCoupon;
    [[nodiscard]] bool has_fixed_at(Date fixing, Date today) const;
    [[nodiscard]] ForecastWindow forecast_window_at(Date fixing) const;
    // The swaplet rate of `pricer` for a fixing already read.
    [[nodiscard]] Real swaplet_rate_with(FloatingRateCouponPricer& pricer, const FixingResult& fixing) const;

    std::shared_ptr<const IborIndex> ibor_index_;
    // The last window computed and what it was computed for.
    mutable ForecastWindow window_{};
    mutable Date window_fixing_;
    mutable bool window_at_par_ = false;
};

}  // namespace orvane
