/*
 * Prices overnight coupons from a mix of stored and forecast fixings. Both pricers first build an
 * Accrual for the target date, which finds how many daily sub-periods have started and how much of
 * each counts. They then take the known fixings in order and forecast from the first one left. The
 * compounding pricer multiplies growth factors and replaces the regular run of forecasts by one
 * discount ratio, while the arithmetic pricer sums fixing times accrual. Gearing and spread are
 * applied last, to the finished rate.
 */
#include "core/cashflows/overnight_indexed_coupon_pricer.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/error.hpp"
#include "core/settings.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace overnight_pricer_detail {

// The sub-periods accruing before a target date T, and how much of each.
class Accrual {
public:
    // Counts the sub-periods that start strictly before the target. With starts on Monday, Tuesday
    // and Wednesday, a Wednesday target gives m_ = 2 and any later one gives 3. The search covers
    // only the size() starts and leaves out the final end date, so interest_dates()[m_] is a valid
    // element.
    Accrual(const OvernightIndex& index, const OvernightSchedule& schedule, Date target)
        : index_(index), schedule_(schedule), target_(target) {
        const std::optional<Date> today = index.settings()->evaluation_date();
        ORV_REQUIRE(today.has_value(), "no evaluation date set: an overnight coupon needs a reference date");
        today_ = *today;
        const auto& interest = schedule.interest_dates();
        const auto first = interest.begin();
        m_ = static_cast<std::size_t>(std::lower_bound(first, first + static_cast<std::ptrdiff_t>(schedule.size()),
                                                       target) -
                                      first);
        // Nothing accrues up to a date on or before the accrual start.
        ORV_REQUIRE(m_ > 0, "no overnight accrual before {}", debug(target));
    }

    // Sub-periods whose interest start is before the target.
    [[nodiscard]] std::size_t m() const noexcept { return m_; }
    // The accrual of sub-period k up to the target.
    [[nodiscard]] Real span(std::size_t k) const {
        const auto& interest = schedule_.interest_dates();
        // A completed sub-period uses its stored fraction, and only the one containing the target
        // is measured afresh. On Actual/360, a Friday to Monday sub-period counts 1/360 up to
        // Saturday and 3/360 from Monday on.
        if (target_ >= interest[k + 1]) return schedule_.accrual_fractions()[k];
        return index_.day_counter().year_fraction(interest[k], target_);
    }
    // Calls add(k, fixing) for each known fixing from the first sub-period on
    // (past ones, which must be stored, then today's when stored); returns the
    // first sub-period left to forecast.
    template <class Add>
    [[nodiscard]] std::size_t add_known(Add&& add) const {
        std::size_t k = 0;
        for (; k < m_ && schedule_.fixing_date(k) < today_; ++k) {
            const Date fixing_date = schedule_.fixing_date(k);
            const std::optional<Real> fixing = index_.past_fixing(fixing_date);
            // A gap in the past is an error and is not filled by a forecast.
            if (!fixing) ORV_FAIL("Missing {} fixing for {}", index_.name(), debug(fixing_date));
            add(k, *fixing);
        }
        // Today's fixing may not be published yet. If it is absent, k stays on this sub-period so
        // that the caller forecasts it; if present, k moves on so that it is not counted twice.
        if (k < m_ && schedule_.fixing_date(k) == today_) {
            if (const std::optional<Real> fixing = index_.past_fixing(today_)) {
                add(k, *fixing);
                ++k;
            }
        }
        return k;
    }
    // The fixing of sub-period j by the index rule (today's not forecast
    // when stored).
    [[nodiscard]] Real fixing(std::size_t j) const { return index_.fixing(schedule_.fixing_date(j)); }

private:
    // Held by reference, so an Accrual must not outlive the index and schedule it was built from;
    // the pricers use it only as a local.
    const OvernightIndex& index_;
    const OvernightSchedule& schedule_;
    Date target_;
    Date today_;
    std::size_t m_ = 0;
};

}  // namespace overnight_pricer_detail

namespace opd = overnight_pricer_detail;

CompoundingOvernightIndexedCouponPricer::CompoundingOvernightIndexedCouponPricer(
    std::shared_ptr<const OvernightIndex> index, std::shared_ptr<const OvernightSchedule> schedule, Real gearing,
    Real spread)
    : index_(std::move(index)), schedule_(std::move(schedule)), gearing_(gearing), spread_(spread) {
    ORV_ASSERT(index_ != nullptr && schedule_ != nullptr, "an overnight pricer needs an index and a schedule");
}

CompoundingOvernightIndexedCouponPricer::Result CompoundingOvernightIndexedCouponPricer::compute(Date date) const {
    const OvernightSchedule& schedule = *schedule_;
    const opd::Accrual accrual(*index_, schedule, date);
    const std::size_t m = accrual.m();
    Real factor = 1.0;
    // Each known day multiplies the growth by 1 + fixing × accrual: two days at 0.036 over 1/360
    // give 1.0001² = 1.00020001.
    std::size_t k = accrual.add_known([&](std::size_t i, Real fixing) { factor *= 1.0 + fixing * accrual.span(i); });

    // When every needed fixing is stored this block is skipped, so such a coupon prices without a
    // forwarding curve.
    if (k < m) {
        const auto forecast = [&](std::size_t from, std::size_t to) {
            for (std::size_t j = from; j < to; ++j) factor *= 1.0 + accrual.fixing(j) * accrual.span(j);
        };
        const Handle<YieldTermStructure>& forwarding = index_->forwarding_term_structure();
        if (forwarding.is_empty()) ORV_FAIL("null term structure set to this instance of {}", index_->name());
        const std::shared_ptr<YieldTermStructure> curve = forwarding.current_link();
        const auto& value = schedule.value_dates();
        const auto& interest = schedule.interest_dates();
        // The stretch to forecast runs from value[k] to value[m], and both ends are checked before
        // any of it is used.
        curve->check_range_date(value[k], false);
        curve->check_range_date(value[m], false);
        // Sub-periods cut short by a holiday start, a holiday end or the
        // target date are forecast one by one; the run between by one ratio.
        std::size_t a = k;
        // a is the first sub-period the ratio may cover. A first value date before the first
        // interest date means the fixing spans more days than accrue, so that sub-period is left
        // out of the ratio.
        if (k == 0) a = value[0] < interest[0] ? 1 : 0;
        // b is the end of the ratio's run. If the last value date lies after the target, the last
        // sub-period counts only in part: with m = 5 the ratio stops at b = 4 and sub-period 4 is
        // forecast alone.
        const std::size_t b = value[m] > date ? m - 1 : m;
        if (a < b) {
            forecast(k, a);
            // For whole sub-periods, 1 + forecast × accrual is the discount at the start over the
            // discount at the end. In the product the inner discounts cancel, leaving just the two
            // outer ones.
            factor *= curve->discount_date(value[a], false) / curve->discount_date(value[b], false);
            forecast(b, m);
        } else {
            // No whole sub-period is left for a ratio, for example when a single one is cut at its
            // start (a = 1, m = 1).
            forecast(k, m);
        }
    }
    // The divisor must cover the same time as the factor, so it ends at the target or at the last
    // counted sub-period's end, whichever is earlier. m is at least 1, so the end is after the
    // start.
    const Real tau = index_->day_counter().year_fraction(schedule.interest_dates()[0],
                                                         std::min(schedule.interest_dates()[m], date));
    const Real rate = (factor - 1.0) / tau;
    // The spread is added to the compounded rate and is not itself compounded.
    return {gearing_ * rate + spread_, spread_, rate};
}

Real CompoundingOvernightIndexedCouponPricer::swaplet_rate() const {
    // The last interest date lies after every sub-period start, so each sub-period is counted in
    // full.
    return compute(schedule_->interest_dates().back()).swaplet_rate;
}

Real CompoundingOvernightIndexedCouponPricer::swaplet_rate_for(const FixingResult&) const {
    ORV_FAIL("swaplet_rate_for not applicable: the overnight compounding pricer reads the whole daily schedule");
}

Real CompoundingOvernightIndexedCouponPricer::caplet_rate(const FixingResult&, Real) const {
    ORV_FAIL("overnight caplet rate not provided");
}

Real CompoundingOvernightIndexedCouponPricer::floorlet_rate(const FixingResult&, Real) const {
    ORV_FAIL("overnight floorlet rate not provided");
}

// accrual_period is the divisor swaplet_rate uses for the full coupon; average_rate takes its own
// from the caller.
ArithmeticAveragedOvernightIndexedCouponPricer::ArithmeticAveragedOvernightIndexedCouponPricer(
    std::shared_ptr<const OvernightIndex> index, std::shared_ptr<const OvernightSchedule> schedule, Real gearing,
    Real spread, Real accrual_period)
    : index_(std::move(index)),
      schedule_(std::move(schedule)),
      gearing_(gearing),
      spread_(spread),
      accrual_period_(accrual_period) {
    ORV_ASSERT(index_ != nullptr && schedule_ != nullptr, "an overnight pricer needs an index and a schedule");
}

Real ArithmeticAveragedOvernightIndexedCouponPricer::average_rate(Date date, Real period) const {
    const opd::Accrual accrual(*index_, *schedule_, date);
    Real sum = 0.0;
    const std::size_t k = accrual.add_known([&](std::size_t i, Real fixing) { sum += fixing * accrual.span(i); });
    // A sum does not collapse into a discount ratio as the compounded product does, so each
    // remaining fixing is requested from the index.
    for (std::size_t j = k; j < accrual.m(); ++j) sum += accrual.fixing(j) * accrual.span(j);
    // Fixings of 0.03 and 0.05, each over 0.1 years, sum to 0.008; over a period of 0.2 that is
    // 0.04, and gearing 2 with spread 0.001 gives 0.081. The period must not be zero.
    return gearing_ * sum / period + spread_;
}

Real ArithmeticAveragedOvernightIndexedCouponPricer::swaplet_rate() const {
    return average_rate(schedule_->interest_dates().back(), accrual_period_);
}

Real ArithmeticAveragedOvernightIndexedCouponPricer::swaplet_rate_for(const FixingResult&) const {
    ORV_FAIL("swaplet_rate_for not applicable: the overnight arithmetic pricer reads the whole daily schedule");
}

Real ArithmeticAveragedOvernightIndexedCouponPricer::caplet_rate(const FixingResult&, Real) const {
    ORV_FAIL("overnight caplet rate not provided");
}

Real ArithmeticAveragedOvernightIndexedCouponPricer::floorlet_rate(const FixingResult&, Real) const {
    ORV_FAIL("overnight floorlet rate not provided");
}

}  // namespace orvane
