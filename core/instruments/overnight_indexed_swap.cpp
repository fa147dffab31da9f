/*
 * Builds a swap of fixed payments against overnight-rate coupons on top of the general
 * fixed-versus-floating swap. make settles the payment calendar, has the leg builder create the
 * overnight coupons, and hands them to the constructor. The constructor shares those coupons
 * between the floating leg and a function object that describes them to pricing engines. The date
 * of the last overnight fixing is noted at construction, and last_fixing_end_date later derives
 * from it the end of the last overnight period.
 */
#include "core/instruments/overnight_indexed_swap.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/cashflows/overnight_indexed_coupon.hpp"
#include "core/cashflows/overnight_leg.hpp"
#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/indexes/overnight_index.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace overnight_indexed_swap_detail {

// Describes the overnight coupons to engines that ask for the floating
// details; the lists keep their capacity from one calculation to the next.
struct OvernightFloatingSetup {
    // The same coupon objects as in the swap's floating leg, held by shared pointer, so the
    // details given to an engine come from the coupons that are paid.
    std::vector<std::shared_ptr<OvernightIndexedCoupon>> coupons;

    // Rewrites the floating lists from scratch at each call. Entry i of every list describes
    // coupon i, so a new list must be cleared here and filled once per coupon in the loop below.
    void operator()(const FixedVsFloatingSwap&, FixedVsFloatingSwapArguments& a) const {
        const std::size_t n = coupons.size();
        for (auto* list : {&a.floating_nominals, &a.floating_accrual_times, &a.floating_spreads, &a.floating_coupons}) {
            list->clear();
            list->reserve(n);
        }
        // The dates need their own loop, because one braced list can hold pointers to a single
        // vector type only.
        for (auto* list : {&a.floating_start_dates, &a.floating_fixing_dates, &a.floating_payment_dates}) {
            list->clear();
            list->reserve(n);
        }
        for (const auto& coupon : coupons) {
            const OvernightSchedule& schedule = *coupon->schedule();
            a.floating_start_dates.push_back(coupon->accrual_start_date());
            a.floating_payment_dates.push_back(coupon->date());
            a.floating_nominals.push_back(coupon->nominal());
            // An overnight coupon has many fixings but the record has room for one date per
            // coupon, so the last is given. The schedule must hold at least one fixing for the
            // index to be valid.
            a.floating_fixing_dates.push_back(schedule.fixing_date(schedule.size() - 1));
            a.floating_accrual_times.push_back(coupon->accrual_period());
            a.floating_spreads.push_back(coupon->spread());
            // The coupon amount in money: a rate of 0.03 over 0.5 years on 1,000,000 gives 15,000.
            a.floating_coupons.push_back(coupon->rate() * coupon->accrual_period() * coupon->nominal());
        }
    }
};

// Returns a reference so that the check can sit inside a larger expression, as in core_index.
const OvernightIndex& require_index(const std::shared_ptr<const OvernightIndex>& index) {
    ORV_ASSERT(index != nullptr, "an overnight-indexed swap needs an overnight index");
    return *index;
}

// The core keeps the mutable pointer type its IBOR users share; indexes are
// immutable, so viewing the shared one through it changes nothing.
std::shared_ptr<IborIndex> core_index(const std::shared_ptr<const OvernightIndex>& index) {
    return std::const_pointer_cast<IborIndex>(require_index(index).ibor_index());
}

}  // namespace overnight_indexed_swap_detail

// The base is initialised before the members, so the index and the calendar are only read or
// copied for it and moved into the members afterwards. The coupons are copied as pointers into
// both the leg and the setup object and stay usable in the body. The floating day counter is the
// index's own.
OvernightIndexedSwap::OvernightIndexedSwap(SwapType swap_type, std::vector<Real> fixed_nominals,
                                           Schedule fixed_schedule, DayCounter fixed_day_count,
                                           std::vector<Real> overnight_nominals, Schedule overnight_schedule,
                                           std::shared_ptr<const OvernightIndex> overnight_index, Real fixed_rate,
                                           Real spread, std::uint32_t payment_lag, Calendar payment_calendar,
                                           std::shared_ptr<Settings> settings,
                                           std::vector<std::shared_ptr<OvernightIndexedCoupon>> coupons)
    : FixedVsFloatingSwap(swap_type, std::move(fixed_nominals), std::move(fixed_schedule), std::move(fixed_day_count),
                          std::move(overnight_nominals), std::move(overnight_schedule),
                          overnight_indexed_swap_detail::core_index(overnight_index), fixed_rate, spread,
                          overnight_index->day_counter(), std::nullopt, payment_lag, payment_calendar,
                          Leg(coupons.begin(), coupons.end()),
                          overnight_indexed_swap_detail::OvernightFloatingSetup{coupons}, std::move(settings)),
      overnight_index_(std::move(overnight_index)),
      payment_calendar_(std::move(payment_calendar)),
      payment_lag_(payment_lag) {
    // Without coupons last_fixing_date_ stays unset, which last_fixing_end_date reports as an
    // error.
    if (!coupons.empty()) {
        const OvernightSchedule& last = *coupons.back()->schedule();
        last_fixing_date_ = last.fixing_date(last.size() - 1);
    }
}

std::shared_ptr<OvernightIndexedSwap> OvernightIndexedSwap::make(
    SwapType swap_type, std::vector<Real> fixed_nominals, Schedule fixed_schedule, DayCounter fixed_day_count,
    std::vector<Real> overnight_nominals, Schedule overnight_schedule,
    std::shared_ptr<const OvernightIndex> overnight_index, Real fixed_rate, Real spread, std::uint32_t payment_lag,
    BusinessDayConvention payment_convention, std::optional<Calendar> payment_calendar,
    RateAveraging averaging_method, std::shared_ptr<Settings> settings) {
    // Stops a null index before the leg builder and the constructor use it.
    overnight_indexed_swap_detail::require_index(overnight_index);
    // Read now, while overnight_schedule is still whole; it is moved into the swap below. Without
    // an explicit payment calendar, the overnight schedule's own calendar is used.
    Calendar calendar = payment_calendar ? *payment_calendar : overnight_schedule.calendar();
    // A lag past the signed range reaches the leg builder as a lag it refuses.
    const auto lag = static_cast<std::int32_t>(
        std::min<std::uint32_t>(payment_lag, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
    // The builder gets the schedule, index and notionals without a move, since the swap needs them
    // again below. It also gets the limited lag: 3,000,000,000 arrives as 2,147,483,647, where a
    // plain conversion to the signed type would not keep the value.
    auto coupons = OvernightLeg(overnight_schedule, overnight_index)
                       .with_notionals(overnight_nominals)
                       .with_spread(spread)
                       .with_payment_lag(lag)
                       .with_payment_adjustment(payment_convention)
                       .with_payment_calendar(calendar)
                       .with_averaging_method(averaging_method)
                       .coupons();
    // All the moves happen here, after the coupons exist. The swap receives payment_lag itself,
    // not the limited copy.
    return std::make_shared<OvernightIndexedSwap>(
        swap_type, std::move(fixed_nominals), std::move(fixed_schedule), std::move(fixed_day_count),
        std::move(overnight_nominals), std::move(overnight_schedule), std::move(overnight_index), fixed_rate, spread,
        payment_lag, std::move(calendar), std::move(settings), std::move(coupons));
}

std::shared_ptr<OvernightIndexedSwap> OvernightIndexedSwap::with_nominal(
    SwapType swap_type, Schedule fixed_schedule, DayCounter fixed_day_count, Schedule overnight_schedule,
    std::shared_ptr<const OvernightIndex> overnight_index, std::uint32_t payment_lag,
    BusinessDayConvention payment_convention, Real nominal, Real fixed_rate, Real spread,
    std::optional<Calendar> payment_calendar, RateAveraging averaging_method, std::shared_ptr<Settings> settings) {
    // Gives both legs the same single-entry nominal list, then follows the same path as make.
    return make(swap_type, {nominal}, std::move(fixed_schedule), std::move(fixed_day_count), {nominal},
                std::move(overnight_schedule), std::move(overnight_index), fixed_rate, spread, payment_lag,
                payment_convention, std::move(payment_calendar), averaging_method, std::move(settings));
}

Date OvernightIndexedSwap::last_fixing_end_date() const {
    ORV_REQUIRE(last_fixing_date_.has_value(), "empty overnight leg");
    // The overnight period starts on the value date, not on the fixing date, so the end is found
    // in two steps: from fixing date to value date, then from value date to maturity under the
    // index's conventions.
    const Date value = overnight_index_->value_date(*last_fixing_date_);
    return overnight_index_->maturity_date(value);
}

}  // namespace orvane
