/*
 * Turns an accrual record and a day counter into year fractions and day counts. The constructor
 * settles null and missing dates once, so the later arithmetic can read the stored reference dates
 * as they are. The two accrued figures pass the same window test first and then pick their end
 * points; outside the window they are 0.
 */
#include "core/cashflows/coupon.hpp"

#include <algorithm>

namespace orvane {

namespace {
Date given_or(std::optional<Date> d, Date fallback) { return d && !d->is_null() ? *d : fallback; }
}  // namespace

CouponBase::CouponBase(Date payment_date, Real nominal, Date accrual_start_date, Date accrual_end_date,
                       std::optional<Date> ref_period_start, std::optional<Date> ref_period_end,
                       std::optional<Date> ex_coupon_date)
    : ex_coupon_date(ex_coupon_date && !ex_coupon_date->is_null() ? ex_coupon_date : std::nullopt),
      nominal(nominal),
      payment_date(payment_date),
      accrual_start_date(accrual_start_date),
      accrual_end_date(accrual_end_date),
      ref_period_start(given_or(ref_period_start, accrual_start_date)),
      ref_period_end(given_or(ref_period_end, accrual_end_date)) {}

bool Coupon::accrues_on(Date d) const {
    const CouponBase& b = coupon_base();
    return d > b.accrual_start_date && d <= b.payment_date;
}

Real Coupon::accrual_period() const {
    const CouponBase& b = coupon_base();
    return day_counter().year_fraction_ref(b.accrual_start_date, b.accrual_end_date, b.ref_period_start,
                                           b.ref_period_end);
}

std::int32_t Coupon::accrual_days() const {
    const CouponBase& b = coupon_base();
    return day_counter().day_count(b.accrual_start_date, b.accrual_end_date);
}

bool Coupon::trades_ex_coupon_on(Date d) const {
    const auto& ex = coupon_base().ex_coupon_date;
    return ex.has_value() && d >= *ex;
}

Real Coupon::accrued_period(Date d) const {
    if (!accrues_on(d)) return 0.0;
    const CouponBase& b = coupon_base();
    const DayCounter dc = day_counter();
    // The sign turns negative from the ex-coupon date on. For accrual from 1 January to 1 July and
    // an ex-coupon date of 24 June, 26 June gives minus the fraction from 26 June to 1 July. Once
    // accrual is over, the max makes both ends equal to d, so no reversed period reaches the day
    // counter.
    if (trades_ex_coupon_on(d))
        return -dc.year_fraction_ref(d, std::max(d, b.accrual_end_date), b.ref_period_start, b.ref_period_end);
    return dc.year_fraction_ref(b.accrual_start_date, std::min(d, b.accrual_end_date), b.ref_period_start,
                                b.ref_period_end);
}

std::int32_t Coupon::accrued_days(Date d) const {
    if (!accrues_on(d)) return 0;
    const CouponBase& b = coupon_base();
    return day_counter().day_count(b.accrual_start_date, std::min(d, b.accrual_end_date));
}

}  // namespace orvane
