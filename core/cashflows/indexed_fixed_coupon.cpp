/*
 * Builds a simple, annual interest rate from the day counter and the number given, and hands it
 * with the coupon dates to an embedded fixed-rate coupon.
 */
#include "core/cashflows/indexed_fixed_coupon.hpp"

#include <utility>

#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "core/time/interest_rate.hpp"

namespace orvane {

// A null index is accepted and stored as given, since nothing in the class dereferences it.
IndexedFixedCoupon::IndexedFixedCoupon(CouponBase base, const DayCounter& day_counter, Real rate,
                                       std::shared_ptr<const IborIndex> index)
    : fixed_(std::move(base), InterestRate(day_counter, Compounding::Simple, Frequency::Annual, rate)),
      index_(std::move(index)) {}

std::shared_ptr<IndexedFixedCoupon> IndexedFixedCoupon::make(CouponBase base, const DayCounter& day_counter,
                                                             Real rate, std::shared_ptr<const IborIndex> index) {
    return std::make_shared<IndexedFixedCoupon>(std::move(base), day_counter, rate, std::move(index));
}

}  // namespace orvane
