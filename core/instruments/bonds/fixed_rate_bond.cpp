/*
 * Turns a schedule and coupon rates into a Bond and pairs it with the conventions the Bond does
 * not keep. The schedule yields the maturity, the tenor frequency and the default calendar;
 * FixedRateLeg builds the coupons; Bond::make takes them, and the redemption is added last because
 * it is derived from the coupons' notionals. The maturity is then overwritten through friend
 * access.
 */
#include "core/instruments/bonds/fixed_rate_bond.hpp"

#include <utility>

#include "core/cashflows/fixed_rate_leg.hpp"
#include "core/cashflows/leg_conventions.hpp"
#include "core/error.hpp"
#include "core/time/compounding.hpp"

namespace orvane {

FixedRateBond::FixedRateBond(std::shared_ptr<Bond> bond, DayCounter day_counter,
                             std::optional<DayCounter> first_period_day_counter, Frequency frequency)
    : bond_(std::move(bond)),
      day_counter_(std::move(day_counter)),
      first_period_day_counter_(std::move(first_period_day_counter)),
      frequency_(frequency) {}

FixedRateBond FixedRateBond::make(std::uint32_t settlement_days, Real face_amount, const Schedule& schedule,
                                  const std::vector<Real>& coupons, const DayCounter& accrual_day_counter,
                                  BusinessDayConvention payment_convention, Real redemption,
                                  std::optional<Date> issue_date, std::optional<Calendar> payment_calendar,
                                  std::optional<Period> ex_coupon_period, const Calendar& ex_coupon_calendar,
                                  BusinessDayConvention ex_coupon_convention, bool ex_coupon_end_of_month,
                                  std::optional<DayCounter> first_period_day_counter,
                                  std::shared_ptr<Settings> settings) {
    // A dateless schedule has no maturity to read.
    if (schedule.size() == 0) leg_conventions::require_periods(0);
    const Calendar calendar = payment_calendar ? *payment_calendar : schedule.calendar();
    const Date maturity = schedule.end_date();
    const Frequency frequency = schedule.has_tenor() ? schedule.tenor().frequency() : Frequency::NoFrequency;

    FixedRateLeg leg = FixedRateLeg(schedule)
                           .with_notional(face_amount)
                           .with_coupon_rates(coupons, accrual_day_counter, Compounding::Simple, Frequency::Annual)
                           .with_payment_calendar(calendar)
                           .with_payment_adjustment(payment_convention);
    // Dereferencing copies the day counter, which must stay intact here because the returned
    // record takes it by move at the end.
    if (first_period_day_counter) leg = leg.with_first_period_day_counter(*first_period_day_counter);
    if (ex_coupon_period)
        leg = leg.with_ex_coupon_period(*ex_coupon_period, ex_coupon_calendar, ex_coupon_convention,
                                        ex_coupon_end_of_month);

    auto bond = Bond::make(settlement_days, calendar, issue_date, leg.build(), std::move(settings));
    // All coupons carry face_amount, so the notional falls in a single step and one repayment
    // results: a face of 1000 with redemption 105 repays 1050.
    bond->add_redemptions_to_cashflows({redemption});
    // Replaces the last payment date stored by the constructor with the schedule's end date, so a
    // payment moved by the business day convention does not move the maturity.
    bond->maturity_date_ = maturity;
    ORV_REQUIRE(!bond->cashflows().empty(), "bond with no cashflows!");
    ORV_REQUIRE(bond->redemptions().size() == 1, "multiple redemptions created");
    return FixedRateBond(std::move(bond), accrual_day_counter, std::move(first_period_day_counter), frequency);
}

}  // namespace orvane
