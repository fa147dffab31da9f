/*
 * Implements a coupon that leaves its rate to an attached pricer and passes on changes from its
 * sources. The constructor registers one forwarder with the index and its settings, and
 * set_pricer() adds the pricer to them. rate() initializes the pricer with this coupon and then
 * reads the swaplet rate; amount() and accrued_amount() build on rate(), and no result is stored
 * between calls.
 */
#include "core/cashflows/yoy_inflation_coupon.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace yoy_inflation_coupon_detail {

// Called from the initializer list, so a null index is caught before the constructor body
// dereferences it to register.
std::shared_ptr<const YoYInflationIndex> checked_index(std::shared_ptr<const YoYInflationIndex> index) {
    ORV_ASSERT(index != nullptr, "a year-on-year inflation coupon needs an index");
    return index;
}

}  // namespace yoy_inflation_coupon_detail

std::shared_ptr<YoYInflationCoupon> YoYInflationCoupon::make(
    Date payment_date, Real nominal, Date accrual_start_date, Date accrual_end_date, std::uint32_t fixing_days,
    std::shared_ptr<const YoYInflationIndex> index, const Period& observation_lag, CpiInterpolationType interpolation,
    const DayCounter& day_counter, Real gearing, Real spread, std::optional<Date> ref_period_start,
    std::optional<Date> ref_period_end) {
    return std::make_shared<YoYInflationCoupon>(Key{}, payment_date, nominal, accrual_start_date, accrual_end_date,
                                                fixing_days, std::move(index), observation_lag, interpolation,
                                                day_counter, gearing, spread, ref_period_start, ref_period_end);
}

YoYInflationCoupon::YoYInflationCoupon(Key, Date payment_date, Real nominal, Date accrual_start_date,
                                       Date accrual_end_date, std::uint32_t fixing_days,
                                       std::shared_ptr<const YoYInflationIndex> index,
                                       const Period& observation_lag, CpiInterpolationType interpolation,
                                       const DayCounter& day_counter, Real gearing, Real spread,
                                       std::optional<Date> ref_period_start, std::optional<Date> ref_period_end)
    : base_(payment_date, nominal, accrual_start_date, accrual_end_date, ref_period_start, ref_period_end),
      observation_lag_(observation_lag),
      index_(yoy_inflation_coupon_detail::checked_index(std::move(index))),
      day_counter_(day_counter),
      gearing_(gearing),
      spread_(spread),
      fixing_days_(fixing_days),
      interpolation_(interpolation) {
    // The forwarder must exist before the registrations below, and it is kept as a member because
    // set_pricer() later moves the same one between pricers.
    auto [observable, forwarder] = ResetThenNotify::forwarder();
    observable_ = std::move(observable);
    forwarder_ = std::move(forwarder);
    index_->settings()->observable().register_observer(forwarder_);
    index_->observable().register_observer(forwarder_);
}

void YoYInflationCoupon::set_pricer(std::shared_ptr<YoYInflationCouponPricer> pricer) {
    ORV_ASSERT(pricer != nullptr, "a year-on-year inflation coupon needs a pricer");
    // Both checks come before any change, so a refused pricer leaves the old one attached and
    // registered.
    require_pricer_settings(*index_, *pricer);
    // Unregistering comes first so that setting the same pricer again ends with the forwarder
    // registered; in the reverse order the removal could undo the new registration.
    if (pricer_) pricer_->observable().unregister_observer(forwarder_);
    pricer->observable().register_observer(forwarder_);
    pricer_ = std::move(pricer);
    // Sent only after pricer_ is replaced, so an observer that asks for the rate at once gets it
    // from the new pricer.
    observable_->notify_observers();
}

const std::shared_ptr<YoYInflationCouponPricer>& YoYInflationCoupon::require_pricer() const {
    if (!pricer_) ORV_FAIL("pricer not set");
    return pricer_;
}

void YoYInflationCoupon::initialize_pricer(YoYInflationCouponPricer& pricer) const {
    // The exclusive borrow ends when this function returns, which lets rate() take its shared
    // borrow straight afterwards.
    const ExclusiveBorrow borrow(pricer.borrow_flag());
    pricer.initialize(*this);
}

// With a reference period ending 15 June, a lag of three months and 2 fixing days, the lag leads
// to 15 March and the fixing days to 13 March.
Date YoYInflationCoupon::fixing_date() const {
    // On the null calendar every day is a business day, so the Modified
    // Preceding roll leaves the date where the day count puts it.
    const Date lagged = subtract_within_range(base_.ref_period_end, observation_lag_);
    // The unsigned count is widened to a signed 64-bit value before the minus sign; negated as
    // 32-bit unsigned, 2 would become 4294967294.
    return advance_within_range(lagged, -static_cast<std::int64_t>(fixing_days_), TimeUnit::Days);
}

Real YoYInflationCoupon::index_fixing() const {
    // The fixing days play no part here, so changing them moves fixing_date() but not the observed
    // rate.
    return Cpi::lagged_yoy_rate(*index_, base_.accrual_end_date, observation_lag_, interpolation_);
}

Real YoYInflationCoupon::rate() const {
    // A local reference keeps the pricer alive should set_pricer run meanwhile.
    const std::shared_ptr<YoYInflationCouponPricer> pricer = require_pricer();
    // Repeated on every call because the pricer may have been initialized with another coupon
    // since the last one.
    initialize_pricer(*pricer);
    const SharedBorrow borrow(pricer->borrow_flag());
    return pricer->swaplet_rate();
}

Real YoYInflationCoupon::amount() const { return rate() * accrual_period() * base_.nominal; }

Real YoYInflationCoupon::accrued_amount(Date d) const {
    // Returns before rate() is reached, so a date outside the accruing window gives 0 even when no
    // pricer is set.
    if (!accrues_on(d)) return 0.0;
    return base_.nominal * rate() * accrued_period(d);
}

// The pointer is non-owning, so a caller should not keep it beyond the life of the coupon.
const Settings* YoYInflationCoupon::index_settings() const noexcept { return index_->settings().get(); }

void require_pricer_settings(const YoYInflationIndex& index, const YoYInflationCouponPricer& pricer) {
    ORV_REQUIRE(share_settings(pricer.pricing_settings(), index.settings()), "coupon and pricer must share settings");
}

}  // namespace orvane
