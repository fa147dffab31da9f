/*
 * Builds a year-on-year inflation cap or floor from a whole number of years, an index and a strike
 * or a curve that implies one. The setters record choices, and those taking an engine or a curve
 * check at once that it shares the builder's settings. build() derives the dates, generates a
 * yearly schedule, turns it into coupons, trims them, and then fixes the strike. That order
 * matters, since an at-the-money strike is computed from the coupons that remain after trimming.
 */
#include "core/instruments/make_yoy_inflation_cap_floor.hpp"

#include <vector>

#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/yoy_inflation_coupon.hpp"
#include "core/cashflows/yoy_inflation_leg.hpp"
#include "core/error.hpp"
#include "core/indexes/inflation_period.hpp"
#include "core/instruments/yoy_inflation_cap_floor.hpp"
#include "core/pricingengines/inflation/yoy_inflation_cap_floor_engine.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/thirty360.hpp"
#include "core/time/schedule.hpp"
#include "support/assert.hpp"

namespace orvane {

MakeYoYInflationCapFloor::MakeYoYInflationCapFloor(CapFloorType cap_floor_type,
                                                   std::shared_ptr<const YoYInflationIndex> index,
                                                   std::int32_t length, Calendar calendar,
                                                   const Period& observation_lag, CpiInterpolationType interpolation,
                                                   std::shared_ptr<Settings> settings)
    : cap_floor_type_(cap_floor_type),
      index_(std::move(index)),
      length_(length),
      calendar_(std::move(calendar)),
      observation_lag_(observation_lag),
      interpolation_(interpolation),
      settings_(std::move(settings)),
      payment_day_counter_(Thirty360::with_convention(Thirty360::Convention::BondBasis)) {
    // Both pointers are checked before the comparison below dereferences the index.
    ORV_ASSERT(index_ != nullptr, "MakeYoYInflationCapFloor needs an index");
    ORV_ASSERT(settings_ != nullptr, "MakeYoYInflationCapFloor needs settings");
    // The start comes from the builder's evaluation date, the fixings from
    // the index's: one Settings object, or the two would mix.
    ORV_REQUIRE(index_->settings() == settings_, "cap/floor and index must share settings");
}

MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_nominal(Real nominal) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::nominal_, nominal);
}
// Takes precedence over the derived start: with it set, start_date() ignores the fixing days and
// the forward start and needs no evaluation date.
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_effective_date(Date date) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::effective_date_, date);
}
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_payment_day_counter(DayCounter day_counter) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::payment_day_counter_, std::move(day_counter));
}
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_payment_adjustment(BusinessDayConvention convention) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::payment_adjustment_, convention);
}
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_fixing_days(std::uint32_t days) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::fixing_days_, days);
}
// The check can be made immediately because settings_ is given at construction and no setter
// replaces it.
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_pricing_engine(std::shared_ptr<PricingEngine> engine) && {
    // a year-on-year engine forecasts on its own index: the built coupons' one
    ORV_REQUIRE(share_settings(yoy_engine_settings(engine), settings_), "cap/floor and engine must share settings");
    return std::move(*this).set(&MakeYoYInflationCapFloor::engine_, std::move(engine));
}
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::as_optionlet(bool flag) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::as_optionlet_, flag);
}
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_forward_start(const Period& forward_start) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::forward_start_, forward_start);
}
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_first_caplet_excluded(bool flag) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::first_caplet_excluded_, flag);
}
// Does not clear an ATM curve set earlier, nor does with_atm_strike() clear a strike. build()
// rejects the pair, so the order of the two calls makes no difference.
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_strike(Real strike) && {
    return std::move(*this).set(&MakeYoYInflationCapFloor::strike_, strike);
}
MakeYoYInflationCapFloor MakeYoYInflationCapFloor::with_atm_strike(Handle<YieldTermStructure> curve) && {
    ORV_REQUIRE(share_settings(followed_settings(curve), settings_), "cap/floor and ATM curve must share settings");
    return std::move(*this).set(&MakeYoYInflationCapFloor::atm_curve_, std::move(curve));
}

Date MakeYoYInflationCapFloor::start_date() const {
    if (effective_date_) return *effective_date_;
    const std::optional<Date> today = settings_->evaluation_date();
    ORV_REQUIRE(today.has_value(),
                "no evaluation date set: MakeYoYInflationCapFloor needs a reference date to derive the start date");
    // The fixing days are counted from today on the builder's calendar.
    const Date spot = calendar_.advance(*today, static_cast<std::int32_t>(fixing_days_), TimeUnit::Days,
                                        BusinessDayConvention::Following, false);
    // The forward start is added after the spot lag, and the result is not rolled to a business
    // day here.
    return add_within_range(spot, forward_start_);
}

std::shared_ptr<YoYInflationCapFloor> MakeYoYInflationCapFloor::build() && {
    const Date start = start_date();
    // The end is left unadjusted so that it stays on the start's day of the month. A start of 15
    // March 2024 with length 5 ends on 15 March 2029, even if that is a holiday.
    const Date end = calendar_.advance(start, length_, TimeUnit::Years, BusinessDayConvention::Unadjusted, false);
    // Rolling forward from the start in one-year steps with no adjustment keeps the accrual
    // periods at full years; the example above yields five. Business-day adjustment enters later,
    // through the leg's payment adjustment.
    const Schedule schedule = MakeSchedule()
                                  .with_effective_date(start)
                                  .with_termination_date(end)
                                  .with_tenor(Period(1, TimeUnit::Years))
                                  .with_calendar(calendar_)
                                  .with_convention(BusinessDayConvention::Unadjusted)
                                  .with_termination_convention(BusinessDayConvention::Unadjusted)
                                  .with_rule(DateGeneration::Forward)
                                  .with_end_of_month(false)
                                  .build();
    YoYInflationCapFloor::Coupons coupons = YoYInflationLeg(schedule, calendar_, index_, observation_lag_,
                                                            interpolation_)
                                                .with_notional(nominal_)
                                                .with_payment_day_counter(payment_day_counter_)
                                                .with_payment_adjustment(payment_adjustment_)
                                                .coupons();
    // The first coupon is dropped before the optionlet cut. Starting from five coupons, the
    // exclusion leaves years two to five, and the optionlet flag then keeps year five. Starting
    // from one, the exclusion leaves none.
    if (first_caplet_excluded_ && !coupons.empty()) coupons.erase(coupons.begin());
    // The size guard keeps end() - 1 from being formed on an empty list, and a single coupon is
    // already an optionlet.
    if (as_optionlet_ && coupons.size() >= 2) coupons.erase(coupons.begin(), coupons.end() - 1);

    const bool has_curve = !atm_curve_.is_empty();
    // Exactly one strike source must be present. An empty handle counts as no curve, so passing
    // one to with_atm_strike() does not satisfy the second check.
    ORV_REQUIRE(!(strike_ && has_curve), "explicit strike and ATM curve both given");
    ORV_REQUIRE(strike_ || has_curve, "no strike and no ATM curve given");
    Real strike;
    if (strike_) {
        strike = *strike_;
    } else {
        // Holding the linked curve in a local shared pointer keeps it alive through the
        // calculation.
        const std::shared_ptr<YieldTermStructure> curve = atm_curve_.current_link();
        const Date settlement = curve->reference_date();
        // The coupons are copied into a generic leg because the cap or floor below still needs the
        // original list.
        const Leg leg(coupons.begin(), coupons.end());
        // The rate covers the trimmed leg, so an at-the-money optionlet is struck on its last
        // coupon alone. The curve's own reference date serves as the settlement date.
        strike = CashFlows::atm_rate(leg, *curve, *settings_, false, settlement, std::nullopt);
    }
    // A single strike is passed whatever the number of coupons. The coupons are moved away here,
    // so they cannot be used after this call.
    auto cap_floor = YoYInflationCapFloor::with_strikes(cap_floor_type_, std::move(coupons), {strike}, settings_);
    if (engine_) cap_floor->set_pricing_engine(engine_);
    return cap_floor;
}

}  // namespace orvane
