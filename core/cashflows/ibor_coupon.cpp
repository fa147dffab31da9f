#include "core/cashflows/ibor_coupon.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"
#include "core/patterns/pool_allocator.hpp"
#include "core/settings.hpp"
#include "support/fatal.hpp"

namespace orvane {

IborCoupon::IborCoupon(Date payment_date, Real nominal, Date start_date, Date end_date,
                       std::optional<std::uint32_t> fixing_days, std::shared_ptr<const IborIndex> index, Real gearing,
                       Real spread, std::optional<Date> ref_period_start, std::optional<Date> ref_period_end,
                       std::optional<DayCounter> day_counter, bool in_arrears, std::optional<Date> ex_coupon_date,
                       BusinessDayConvention fixing_convention)
    : FloatingRateCoupon(payment_date, nominal, start_date, end_date, fixing_days, index, gearing, spread,
                         ref_period_start, ref_period_end, std::move(day_counter), in_arrears, ex_coupon_date,
                         fixing_convention),
      ibor_index_(std::move(index)) {}

std::shared_ptr<IborCoupon> IborCoupon::make(Date payment_date, Real nominal, Date start_date, Date end_date,
                                             std::optional<std::uint32_t> fixing_days,
                                             std::shared_ptr<const IborIndex> index, Real gearing, Real spread,
                                             std::optional<Date> ref_period_start,
                                             std::optional<Date> ref_period_end,
                                             std::optional<DayCounter> day_counter, bool in_arrears,
                                             std::optional<Date> ex_coupon_date,
                                             BusinessDayConvention fixing_convention) {
    return make_pooled<IborCoupon>(payment_date, nominal, start_date, end_date, fixing_days, std::move(index),
                                        gearing, spread, ref_period_start, ref_period_end, std::move(day_counter),
                                        in_arrears, ex_coupon_date, fixing_convention);
}

bool IborCoupon::has_fixed() const {
    const Settings& settings = *ibor_index_->settings();
    const std::optional<Date> today = settings.evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: an ibor coupon needs a reference date");
    return has_fixed_at(fixing_date(), *today);
}

bool IborCoupon::has_fixed_at(Date fixing, Date today) const {
    const Settings& settings = *ibor_index_->settings();
    if (fixing > today) return false;
    if (fixing < today) return true;
    return settings.fixing_by_key(ibor_index_->base().fixing_key(), fixing).has_value();
}

IborCoupon::ForecastWindow IborCoupon::forecast_fixing_dates() const { return forecast_window_at(fixing_date()); }

IborCoupon::ForecastWindow IborCoupon::forecast_window_at(Date fixing) const {
    const IborIndex& index = *ibor_index_;
    const Calendar& calendar = fixing_calendar();
    const bool at_par = index.settings()->using_at_par_coupons() && !is_in_arrears();
    // The window is a function of the fixing date, the par setting and the
    // calendars' rules; a calendar with holidays of its own is asked again.
    const bool constant = calendar.has_constant_rules() && (at_par || index.maturity_calendar().has_constant_rules());
    if (constant && window_fixing_ == fixing && window_at_par_ == at_par && fixing != Date()) return window_;
    const auto index_days = static_cast<std::int32_t>(index.fixing_days());
    // Counted here rather than by the index: no validity test, and neither
    // the value calendar nor the maturity-calendar adjustment applies.
    const Date value_date =
        calendar.advance(fixing, index_days, TimeUnit::Days, BusinessDayConvention::Following, false);
    Date end_date;
    if (at_par) {
        // The window ends on the value date of the next coupon's fixing, and
        // never before the day after its own value date.
        if (value_date.serial_number() >= Date::MAX_SERIAL)
            ORV_FAIL("par coupon forecast window needs a date past 2199-12-31");
        try {
            const Date next_fixing =
                calendar.advance(accrual_end_date(), -static_cast<std::int32_t>(fixing_days()), TimeUnit::Days,
                                 BusinessDayConvention::Following, false);
            const Date next_value =
                calendar.advance(next_fixing, index_days, TimeUnit::Days, BusinessDayConvention::Following, false);
            end_date = std::max(next_value, value_date + 1);
        } catch (const FatalError&) {
            ORV_FAIL("par coupon forecast window needs a date past 2199-12-31");
        }
    } else {
        end_date = index.maturity_date(value_date);
    }
    const DayCounter& day_counter = index.day_counter();
    const Real spanning_time = day_counter.year_fraction(value_date, end_date);
    // Written so that NaN fails too.
    if (!(spanning_time > 0.0))
        ORV_FAIL("cannot calculate forward rate between {} and {}: non positive time ({}) using {} daycounter",
                 debug(value_date), debug(end_date), spanning_time, day_counter.name());
    if (constant) {
        window_ = {value_date, end_date, spanning_time};
        window_fixing_ = fixing;
        window_at_par_ = at_par;
    }
    return {value_date, end_date, spanning_time};
}

Real IborCoupon::index_fixing() const {
    const std::optional<Date> today = ibor_index_->settings()->evaluation_date();
    ORV_REQUIRE(today.has_value(), "no evaluation date set: an ibor coupon needs a reference date");
    // The fixing date is computed once for the test and the window.
    const Date fixing = fixing_date();
    if (has_fixed_at(fixing, *today)) return ibor_index_->fixing(fixing);
    const ForecastWindow window = forecast_window_at(fixing);
    return ibor_index_->forecast_fixing_between(window.value_date, window.end_date, window.spanning_time);
}

Real IborCoupon::swaplet_rate_with(FloatingRateCouponPricer& pricer, const FixingResult& fixing) const {
    initialize_pricer(pricer);
    const SharedBorrow borrow(pricer.borrow_flag());
    return pricer.swaplet_rate_for(fixing);
}

Real IborCoupon::rate() const {
    const std::shared_ptr<FloatingRateCouponPricer> pricer = require_pricer();
    // The fixing is read before the pricer is initialized (initialize cannot
    // fail, so results and errors are those of the other order): a forecast
    // that bootstraps a curve may price other coupons on the same pricer, and
    // must not overwrite what this coupon captured.
    const FixingResult fixing = FixingResult::capture([this] { return index_fixing(); });
    return swaplet_rate_with(*pricer, fixing);
}

}  // namespace orvane
