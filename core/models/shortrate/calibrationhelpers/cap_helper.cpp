/*
 * Builds a unit-notional cap from a length, an index and a curve, and prices it under a flat
 * volatility or under the engine held by the base. span() sets the dates, floating_coupons() turns
 * them into coupons, build() derives the strike from those coupons, and build_and_store() keeps
 * the cap in cap_. Both pricing methods and mandatory_times() rebuild the cap, so its dates and
 * strike follow the current curve; only the pricing methods refuse an expired helper while doing
 * so.
 */
#include "core/models/shortrate/calibrationhelpers/cap_helper.hpp"

#include <cmath>
#include <utility>

#include "core/cashflows/fixed_rate_leg.hpp"
#include "core/cashflows/ibor_coupon.hpp"
#include "core/cashflows/ibor_leg.hpp"
#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/swap.hpp"
#include "core/pricingengines/capfloor/bachelier_cap_floor_engine.hpp"
#include "core/pricingengines/capfloor/black_cap_floor_engine.hpp"
#include "core/pricingengines/capfloor/discretized_cap_floor.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "core/time/schedule.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace cap_helper_detail {

// The value does not steer the strike: a swap's value is linear in its fixed rate, so another
// probe gives the same fair rate up to rounding.
constexpr Real PROBE_RATE = 0.04;

void require_volatility(Real volatility) {
    ORV_REQUIRE(std::isfinite(volatility) && volatility >= 0.0, "cap volatility must be finite and non-negative");
}

}  // namespace cap_helper_detail

std::shared_ptr<CapHelper> CapHelper::try_new(const Period& length, Handle<Quote> volatility,
                                              std::shared_ptr<IborIndex> index, Frequency fixed_leg_frequency,
                                              DayCounter fixed_leg_day_counter, bool include_first_swaplet,
                                              Handle<YieldTermStructure> curve, CalibrationErrorType error_type,
                                              VolatilityType volatility_type, Real shift) {
    ORV_REQUIRE(length.length() >= 1, "cap length must be positive");
    ORV_REQUIRE(std::isfinite(shift), "cap shift must be finite");
    // black_price() passes no shift to the Bachelier engine, so a nonzero one would have no effect
    // there.
    ORV_REQUIRE(volatility_type != VolatilityType::Normal || shift == 0.0, "normal cap shift must be zero");
    ORV_ASSERT(index != nullptr, "a cap helper needs an index");
    // the cap is priced off the curve and dated by the index's Settings
    ORV_REQUIRE(share_settings(followed_settings(curve), index->settings()), "helper and discount curve must share settings");
    cap_helper_detail::require_volatility(volatility.current_link()->value());
    (void)Period(fixed_leg_frequency);
    // The trial build leaves the expiry check off, so an expired helper can still be created and
    // is refused once it is priced.
    auto helper = std::make_shared<CapHelper>(Key{}, length, std::move(volatility), std::move(index),
                                              fixed_leg_frequency, std::move(fixed_leg_day_counter),
                                              include_first_swaplet, std::move(curve), error_type, volatility_type,
                                              shift);
    (void)helper->build_and_store();
    return helper;
}

// settings_ is declared after index_, so its initialiser reads the member that already holds the
// index; the parameter has been moved from by then.
CapHelper::CapHelper(Key, const Period& length, Handle<Quote> volatility, std::shared_ptr<IborIndex> index,
                     Frequency fixed_leg_frequency, DayCounter fixed_leg_day_counter, bool include_first_swaplet,
                     Handle<YieldTermStructure> curve, CalibrationErrorType error_type,
                     VolatilityType volatility_type, Real shift)
    : BlackCalibrationHelper(BlackCalibrationHelperBase(std::move(volatility), error_type, volatility_type, shift)),
      length_(length),
      index_(std::move(index)),
      curve_(std::move(curve)),
      fixed_leg_frequency_(fixed_leg_frequency),
      fixed_leg_day_counter_(std::move(fixed_leg_day_counter)),
      include_first_swaplet_(include_first_swaplet),
      settings_(index_->settings()) {
    const auto& updater = base().updater();
    index_->observable().register_observer(updater);
    curve_.register_observer(updater);
}

// Leaving out the first swaplet moves the start by one index tenor but keeps the maturity: 5 years
// on a 6-month index give ten periods with it and nine without. In that case the length must
// exceed the tenor, or no period is left.
CapHelper::Span CapHelper::span() const {
    const Date reference = curve_.current_link()->reference_date();
    return {include_first_swaplet_ ? reference : reference + index_->tenor(), reference + length_};
}

// The expiry check and build() share these coupons, so the fixing date tested is the one the cap
// uses. Zero fixing days replace whatever lag the index itself has.
std::vector<std::shared_ptr<IborCoupon>> CapHelper::floating_coupons(const Span& span) const {
    const BusinessDayConvention convention = index_->business_day_convention();
    const Schedule floating_schedule(span.start, span.maturity, index_->tenor(), index_->fixing_calendar(), convention,
                                     convention, DateGeneration::Forward, false);
    return IborLeg(floating_schedule, index_)
        .with_notionals({1.0})
        .with_payment_adjustment(convention)
        .with_fixing_days(0u)
        .coupons();
}

void CapHelper::require_unexpired(const std::vector<std::shared_ptr<IborCoupon>>& coupons) const {
    // The false flag keeps a fixing on the evaluation date alive, where the swaption helper passes
    // true. An empty coupon list passes unchecked. The orvane:: prefix is needed because the
    // member overloads hide the free function.
    if (!coupons.empty()) orvane::require_unexpired(coupons.front()->fixing_date(), *settings_, false);
}

void CapHelper::require_unexpired() const {
    try {
        require_unexpired(floating_coupons(span()));
    } catch (const FatalError&) {
        ORV_FAIL("invalid cap helper dates or schedule");
    }
}

std::shared_ptr<CapFloor> CapHelper::build(bool for_valuation) const {
    const Calendar& calendar = index_->fixing_calendar();
    const BusinessDayConvention convention = index_->business_day_convention();
    const Span dates = span();
    const Date start = dates.start;
    const Date maturity = dates.maturity;

    const auto coupons = floating_coupons(dates);
    // This has to come before the swap is valued below, which would need past fixings once the
    // first one has gone by.
    if (for_valuation) require_unexpired(coupons);
    Leg floating_leg(coupons.begin(), coupons.end());

    // Fixed accrual dates stay unadjusted; only the payment dates move to business days, by the
    // index's convention.
    const Schedule fixed_schedule(start, maturity, Period(fixed_leg_frequency_), calendar,
                                  BusinessDayConvention::Unadjusted, BusinessDayConvention::Unadjusted,
                                  DateGeneration::Forward, false);
    Leg fixed_leg = FixedRateLeg(fixed_schedule)
                        .with_notionals({1.0})
                        .with_coupon_rate(fixed_leg_day_counter_, Compounding::Simple, Frequency::Annual,
                                          cap_helper_detail::PROBE_RATE)
                        .with_payment_adjustment(convention)
                        .build();

    const auto swap = Swap::two_leg(std::move(floating_leg), std::move(fixed_leg), settings_);
    swap->set_pricing_engine(DiscountingSwapEngine::make(curve_, std::nullopt, std::nullopt, std::nullopt, settings_));
    const Real npv = swap->npv();
    const Real bps = swap->leg_bps(1);
    // Dividing the fixed leg's basis-point value by -1e-4 gives minus its annuity, which turns the
    // probe's value into a rate correction. With annuity 4.5 and a floating leg worth 0.135, npv
    // is 0.18 - 0.135 = 0.045 and bps 0.00045, so the strike is 0.04 - 0.045 / 4.5 = 0.03, which
    // is 0.135 / 4.5.
    const Real strike = cap_helper_detail::PROBE_RATE + npv / (bps / -1.0e-4);

    auto cap = CapFloor::make(CapFloorType::Cap, coupons, {strike}, {}, settings_);
    if (base().engine()) cap->set_pricing_engine(base().engine());
    return cap;
}

std::shared_ptr<CapFloor> CapHelper::build_and_store(bool for_valuation) const {
    std::shared_ptr<CapFloor> built;
    try {
        built = build(for_valuation);
    } catch (const FatalError&) {
        // the date and schedule generators abort on impossible input
        ORV_FAIL("invalid cap helper dates or schedule");
    }
    // Stored only after a successful build, so a failure leaves the previous cap in place. Callers
    // get the same object that cap() exposes.
    cap_ = built;
    return built;
}

// Works for an expired helper too, and needs no engine, as only the cap's arguments are read.
// Times run from the curve's reference date in the curve's own day counter.
std::vector<Real> CapHelper::mandatory_times() const {
    const auto cap = build_and_store();
    CapFloorArguments arguments;
    cap->fill_arguments(arguments);
    const auto curve = curve_.current_link();
    const DiscretizedCapFloor discretized(arguments, curve->reference_date(), curve->require_day_counter());
    return discretized.mandatory_times();
}

Real CapHelper::black_price(Real volatility) const {
    cap_helper_detail::require_volatility(volatility);
    const auto cap = build_and_store(true);
    // The trial volatility gets a quote of its own, so the helper's market quote is left
    // untouched.
    const Handle<Quote> quote(SimpleQuote::make(volatility));
    std::shared_ptr<PricingEngine> engine;
    if (base().volatility_type() == VolatilityType::Normal)
        engine = BachelierCapFloorEngine::with_flat_vol(curve_, quote, Actual365Fixed::make(), settings_);
    else
        engine = BlackCapFloorEngine::with_flat_vol(curve_, quote, Actual365Fixed::make(), settings_, base().shift());
    cap->set_pricing_engine(engine);
    // The cap is shared through cap_, so the model engine goes back whether pricing succeeds or
    // throws. Without a model engine, the flat-volatility one stays installed.
    const auto reinstall = [&] {
        if (base().engine()) cap->set_pricing_engine(base().engine());
    };
    Real value = 0.0;
    try {
        value = cap->npv();
    } catch (...) {
        reinstall();
        throw;
    }
    reinstall();
    return value;
}

Real CapHelper::model_value() const {
    // The build comes first, so bad dates or an expired helper are reported before a missing
    // engine.
    const auto cap = build_and_store(true);
    ORV_REQUIRE(base().engine() != nullptr, "no model pricing engine set on the cap helper");
    cap->set_pricing_engine(base().engine());
    return cap->npv();
}

std::string CapHelper::description() const { return fmt("length {}", length_); }

}  // namespace orvane
