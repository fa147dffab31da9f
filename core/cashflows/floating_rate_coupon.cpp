/*
 * Ties a floating coupon to its index, the evaluation settings and a replaceable pricer.
 * Construction subscribes one forwarder to the index and its settings, and set_pricer subscribes
 * the same forwarder to the pricer, so a change in any of them reaches the coupon's observers.
 * Amounts are built on the virtual rate(), which here initializes the pricer with this coupon and
 * then asks it for the swaplet rate. A pricer must therefore be set before a rate is asked for.
 * The fixing date and the accrual period are kept after first use, while rates are computed on
 * each call.
 */
#include "core/cashflows/floating_rate_coupon.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace floating_rate_coupon_detail {

// Runs inside the initializer list, because the day counter, calendar and fixing-day defaults that
// follow already dereference the index.
std::shared_ptr<const FloatingIndex> checked_index(std::shared_ptr<const FloatingIndex> index) {
    ORV_ASSERT(index != nullptr, "a floating-rate coupon needs an index");
    return index;
}

}  // namespace floating_rate_coupon_detail

FloatingRateCoupon::FloatingRateCoupon(Date payment_date, Real nominal, Date start_date, Date end_date,
                                       std::optional<std::uint32_t> fixing_days,
                                       std::shared_ptr<const FloatingIndex> index, Real gearing, Real spread,
                                       std::optional<Date> ref_period_start, std::optional<Date> ref_period_end,
                                       std::optional<DayCounter> day_counter, bool in_arrears,
                                       std::optional<Date> ex_coupon_date, BusinessDayConvention fixing_convention)
    : base_(payment_date, nominal, start_date, end_date, ref_period_start, ref_period_end, ex_coupon_date),
      index_(floating_rate_coupon_detail::checked_index(std::move(index))),
      day_counter_(day_counter ? *day_counter : index_->day_counter()),
      fixing_calendar_(index_->fixing_calendar()),
      gearing_(gearing),
      spread_(spread),
      fixing_days_(fixing_days ? *fixing_days : index_->fixing_days()),
      in_arrears_(in_arrears),
      fixing_convention_(fixing_convention) {
    // Nothing above can fail or be seen from outside, so this is still the
    // first check.
    ORV_REQUIRE(gearing != 0.0, "Null gearing not allowed");
    // Registration comes after the gearing check, so a refused coupon is never subscribed to the
    // index or settings.
    auto [observable, forwarder] = ResetThenNotify::forwarder();
    observable_ = std::move(observable);
    forwarder_ = std::move(forwarder);
    index_->observable().register_observer(forwarder_);
    index_->settings()->observable().register_observer(forwarder_);
}

std::shared_ptr<FloatingRateCoupon> FloatingRateCoupon::make(
    Date payment_date, Real nominal, Date start_date, Date end_date, std::optional<std::uint32_t> fixing_days,
    std::shared_ptr<const FloatingIndex> index, Real gearing, Real spread, std::optional<Date> ref_period_start,
    std::optional<Date> ref_period_end, std::optional<DayCounter> day_counter, bool in_arrears,
    std::optional<Date> ex_coupon_date, BusinessDayConvention fixing_convention) {
    return std::make_shared<FloatingRateCoupon>(payment_date, nominal, start_date, end_date, fixing_days,
                                                std::move(index), gearing, spread, ref_period_start, ref_period_end,
                                                std::move(day_counter), in_arrears, ex_coupon_date,
                                                fixing_convention);
}

void FloatingRateCoupon::set_pricer(std::shared_ptr<FloatingRateCouponPricer> pricer) {
    ORV_ASSERT(pricer != nullptr, "a floating-rate coupon needs a pricer");
    // Dropping the old registration first also works when the same pricer is set again: it ends up
    // registered.
    if (pricer_) pricer_->observable().unregister_observer(forwarder_);
    pricer->observable().register_observer(forwarder_);
    pricer_ = std::move(pricer);
    // Sent once the new pricer is in place, so an observer that reprices at once uses it.
    observable_->notify_observers();
}

const std::shared_ptr<FloatingRateCouponPricer>& FloatingRateCoupon::require_pricer() const {
    if (!pricer_) ORV_FAIL("pricer not set");
    return pricer_;
}

void FloatingRateCoupon::initialize_pricer(FloatingRateCouponPricer& pricer) const {
    // The exclusive borrow ends with this function, which lets rate() take its shared borrow
    // afterwards.
    const ExclusiveBorrow borrow(pricer.borrow_flag());
    pricer.initialize(*this);
}

Date FloatingRateCoupon::fixing_date() const {
    // Kept only while the calendar's holidays are its rules': a holiday added
    // to a shared calendar afterwards moves the date as before.
    const bool constant = fixing_calendar_.has_constant_rules();
    // The null date marks a fixing date not yet computed.
    if (constant && fixing_date_ != Date()) return fixing_date_;
    const Date reference = in_arrears_ ? base_.accrual_end_date : base_.accrual_start_date;
    // The cast comes before the minus sign because negating an unsigned 2 would give 4294967294,
    // not -2. With 2 fixing days and no holidays, an accrual start on a Wednesday fixes on Monday.
    const Date fixing = fixing_calendar_.advance(reference, -static_cast<std::int32_t>(fixing_days_), TimeUnit::Days,
                                                 fixing_convention_, false);
    if (constant) fixing_date_ = fixing;
    return fixing;
}

Real FloatingRateCoupon::rate() const {
    // A local reference keeps the pricer alive should set_pricer run meanwhile.
    const std::shared_ptr<FloatingRateCouponPricer> pricer = require_pricer();
    initialize_pricer(*pricer);
    const SharedBorrow borrow(pricer->borrow_flag());
    return pricer->swaplet_rate();
}

Real FloatingRateCoupon::accrual_period() const {
    if (!accrual_period_known_) {
        // The qualified name calls the base computation; a plain call would recurse into this
        // override.
        accrual_period_ = Coupon::accrual_period();
        accrual_period_known_ = true;
    }
    return accrual_period_;
}

const Settings* FloatingRateCoupon::index_settings() const noexcept { return index_->settings().get(); }

// A nominal of 1,000,000 at a rate of 0.03 over a period of 0.25 pays 7,500. A derived coupon's
// own rate() is used.
Real FloatingRateCoupon::amount() const { return rate() * accrual_period() * base_.nominal; }

Real FloatingRateCoupon::accrued_amount(Date d) const {
    // Returns before rate() is called, so a date outside the accrual range needs no pricer.
    if (!accrues_on(d)) return 0.0;
    return base_.nominal * rate() * accrued_period(d);
}

}  // namespace orvane
