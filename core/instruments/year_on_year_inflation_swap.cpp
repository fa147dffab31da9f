/*
 * Builds a fixed leg and an inflation leg on one nominal, passes them to the general swap and
 * derives two break-even figures from its results. The order of the legs is a rule the whole class
 * relies on: the fixed leg is 0 and the inflation leg is 1 in the payer flags, the leg accessors
 * and the engine's BPS list. Each valuation goes through fetch_results, which stores the swap's
 * figures before it solves for the fair rate and spread. On an expired swap both are cleared, and
 * their getters then throw.
 */
#include "core/instruments/year_on_year_inflation_swap.hpp"

#include <cmath>
#include <utility>

#include "core/cashflows/fixed_rate_leg.hpp"
#include "core/cashflows/yoy_inflation_leg.hpp"
#include "core/error.hpp"
#include "core/pricingengines/pricing_engine.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace year_on_year_inflation_swap_detail {

// K − NPV / (BPS / 0.0001); absent for a leg without a BPS or with a zero
// one, whose fair value would be infinite or NaN.
std::optional<Real> fair_value(Real current, Real npv, Real bps) {
    // NULL_REAL marks a figure that was not provided and must be caught before it enters the
    // arithmetic.
    if (bps == NULL_REAL || bps == 0.0) return std::nullopt;
    // BPS is the value of one basis point, so dividing it by 0.0001 gives the value of a whole
    // unit of rate. With a current rate of 0.03, an NPV of 9,000 and a BPS of -450, the unit value
    // is -4,500,000, the quotient -0.002 and the fair rate 0.032.
    return current - npv / (bps / 0.0001);
}

}  // namespace year_on_year_inflation_swap_detail

// The leg builders take the schedules, day counters, index and calendar as they stand; these are
// moved only in the final call, when no builder needs them any more.
std::shared_ptr<YearOnYearInflationSwap> YearOnYearInflationSwap::make(
    SwapType swap_type, Real nominal, Schedule fixed_schedule, Real fixed_rate, DayCounter fixed_day_count,
    Schedule yoy_schedule, std::shared_ptr<const YoYInflationIndex> index, const Period& observation_lag,
    CpiInterpolationType interpolation, Real spread, DayCounter yoy_day_count, Calendar payment_calendar,
    BusinessDayConvention payment_convention, std::shared_ptr<Settings> settings) {
    // Comes first because the next check dereferences the index.
    ORV_ASSERT(index != nullptr, "null inflation index");
    // The coupons read the index's fixings and dates while the swap judges
    // them against its own: one Settings object, or the two would mix.
    ORV_REQUIRE(index->settings() == settings, "swap and index must share settings");
    ORV_REQUIRE(std::isfinite(nominal), "year-on-year inflation swap nominal must be finite, not {}", nominal);
    ORV_REQUIRE(std::isfinite(fixed_rate), "year-on-year inflation swap fixed rate must be finite, not {}",
                fixed_rate);
    ORV_REQUIRE(std::isfinite(spread), "year-on-year inflation swap spread must be finite, not {}", spread);
    Leg fixed_leg = FixedRateLeg(fixed_schedule)
                        .with_notional(nominal)
                        .with_coupon_rate(fixed_day_count, Compounding::Simple, Frequency::Annual, fixed_rate)
                        .with_payment_adjustment(payment_convention)
                        .build();
    // Gearing 1 and zero fixing days are fixed here and not offered to the caller, so each
    // coupon's rate is the year-on-year rate plus the spread.
    const auto coupons = YoYInflationLeg(yoy_schedule, payment_calendar, index, observation_lag, interpolation)
                             .with_payment_day_counter(yoy_day_count)
                             .with_notional(nominal)
                             .with_spread(spread)
                             .with_payment_adjustment(payment_convention)
                             .with_gearing(1.0)
                             .with_fixing_days(0)
                             .coupons();
    // Converts the typed coupons to the general leg type; the coupon objects themselves are
    // shared, not copied.
    Leg yoy_leg(coupons.begin(), coupons.end());
    return std::make_shared<YearOnYearInflationSwap>(
        Key{}, std::move(fixed_leg), std::move(yoy_leg), swap_type, nominal, std::move(fixed_schedule), fixed_rate,
        std::move(fixed_day_count), std::move(yoy_schedule), std::move(index), observation_lag, interpolation,
        spread, std::move(yoy_day_count), std::move(payment_calendar), payment_convention, std::move(settings));
}

// The two flags say which leg is paid. Payer gives {true, false}, so the fixed leg goes out and
// the inflation leg comes in; Receiver gives {false, true}. They must stay in the same order as
// the legs beside them.
YearOnYearInflationSwap::YearOnYearInflationSwap(Key, Leg fixed_leg, Leg yoy_leg, SwapType swap_type, Real nominal,
                                                 Schedule fixed_schedule, Real fixed_rate, DayCounter fixed_day_count,
                                                 Schedule yoy_schedule,
                                                 std::shared_ptr<const YoYInflationIndex> index,
                                                 const Period& observation_lag, CpiInterpolationType interpolation,
                                                 Real spread, DayCounter yoy_day_count, Calendar payment_calendar,
                                                 BusinessDayConvention payment_convention,
                                                 std::shared_ptr<Settings> settings)
    : Swap({std::move(fixed_leg), std::move(yoy_leg)},
           {swap_type == SwapType::Payer, swap_type == SwapType::Receiver}, std::move(settings)),
      fixed_schedule_(std::move(fixed_schedule)),
      yoy_schedule_(std::move(yoy_schedule)),
      fixed_day_count_(std::move(fixed_day_count)),
      yoy_day_count_(std::move(yoy_day_count)),
      index_(std::move(index)),
      payment_calendar_(std::move(payment_calendar)),
      observation_lag_(observation_lag),
      nominal_(nominal),
      fixed_rate_(fixed_rate),
      spread_(spread),
      swap_type_(swap_type),
      interpolation_(interpolation),
      payment_convention_(payment_convention) {}

// The value is computed in fetch_results, not here; this only triggers the calculation and reports
// a missing figure as an error.
Real YearOnYearInflationSwap::fair_rate() const {
    calculate();
    ORV_REQUIRE(fair_rate_.has_value(), "result not available");
    return *fair_rate_;
}

Real YearOnYearInflationSwap::fair_spread() const {
    calculate();
    ORV_REQUIRE(fair_spread_.has_value(), "result not available");
    return *fair_spread_;
}

// Without the two resets an expired swap would still show the fair values of its last live
// valuation.
void YearOnYearInflationSwap::setup_expired() const {
    Swap::setup_expired();
    fair_rate_.reset();
    fair_spread_.reset();
}

// The old fair values are dropped before new ones are computed into locals. If a check below
// throws, the getters find nothing instead of figures that belong to an earlier NPV.
void YearOnYearInflationSwap::fetch_results(const Results& results) const {
    namespace detail = year_on_year_inflation_swap_detail;
    const auto* r = exact_record_cast<SwapResults>(results);
    ORV_REQUIRE(r != nullptr, "wrong result type");
    fetch_swap_results(*r);
    fair_rate_.reset();
    fair_spread_.reset();
    std::optional<Real> fair_rate;
    std::optional<Real> fair_spread;
    // The size tests guard the indexing: an engine that returns no BPS leaves both values absent,
    // and one that returns a single entry still allows the fair rate.
    if (r->npv && !r->leg_bps.empty()) fair_rate = detail::fair_value(fixed_rate_, *r->npv, r->leg_bps[0]);
    if (r->npv && r->leg_bps.size() >= 2) fair_spread = detail::fair_value(spread_, *r->npv, r->leg_bps[1]);
    // A finite NPV over a vanishing BPS can still overflow.
    require_finite_result("fair rate", fair_rate);
    // Both values are checked before either is stored, so an overflow in the spread withholds the
    // fair rate too.
    require_finite_result("fair spread", fair_spread);
    fair_rate_ = fair_rate;
    fair_spread_ = fair_spread;
}

}  // namespace orvane
