/*
 * Builds a European swaption from a curve and an index, and prices it under a flat volatility or
 * under the engine held by the base. build() goes from exercise date to swap dates, then to the
 * fair rate, and from that to the side and rate of the underlying swap. black_price() rebuilds the
 * swaption on each call and leaves it in swaption_. model_value() reuses that stored one and
 * builds only when there is none, so its dates and strike are those of the last build.
 */
#include "core/models/shortrate/calibrationhelpers/swaption_helper.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/indexes/ibor_index.hpp"
#include "core/instruments/exercise.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/pricingengines/swaption/black_swaption_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

// Only the index pointer and the shared Settings are checked here; periods that cannot give a
// schedule show up at the first pricing or build. The pointer test must come before
// index->settings().
std::shared_ptr<SwaptionHelper> SwaptionHelper::make(
    const Period& maturity, const Period& length, Handle<Quote> volatility, std::shared_ptr<IborIndex> index,
    const Period& fixed_leg_tenor, DayCounter fixed_leg_day_counter, DayCounter floating_leg_day_counter,
    Handle<YieldTermStructure> curve, CalibrationErrorType error_type, Real nominal, std::optional<Real> strike,
    std::optional<std::uint32_t> settlement_days, VolatilityType volatility_type, Real shift) {
    ORV_ASSERT(index != nullptr, "a swaption helper needs an index");
    // the swaption is priced off the curve and dated by the index's Settings
    ORV_REQUIRE(share_settings(followed_settings(curve), index->settings()), "helper and discount curve must share settings");
    return std::make_shared<SwaptionHelper>(Key{}, maturity, length, std::move(volatility), std::move(index),
                                            fixed_leg_tenor, std::move(fixed_leg_day_counter),
                                            std::move(floating_leg_day_counter), std::move(curve), error_type,
                                            nominal, strike, settlement_days, volatility_type, shift);
}

// settings_ reads the index_ member, which is declared earlier and so already set; the index
// parameter has been moved from by then.
SwaptionHelper::SwaptionHelper(Key, const Period& maturity, const Period& length, Handle<Quote> volatility,
                               std::shared_ptr<IborIndex> index, const Period& fixed_leg_tenor,
                               DayCounter fixed_leg_day_counter, DayCounter floating_leg_day_counter,
                               Handle<YieldTermStructure> curve, CalibrationErrorType error_type, Real nominal,
                               std::optional<Real> strike, std::optional<std::uint32_t> settlement_days,
                               VolatilityType volatility_type, Real shift)
    : BlackCalibrationHelper(BlackCalibrationHelperBase(std::move(volatility), error_type, volatility_type, shift)),
      maturity_(maturity),
      length_(length),
      index_(std::move(index)),
      fixed_leg_tenor_(fixed_leg_tenor),
      fixed_leg_day_counter_(std::move(fixed_leg_day_counter)),
      floating_leg_day_counter_(std::move(floating_leg_day_counter)),
      curve_(std::move(curve)),
      nominal_(nominal),
      strike_(strike),
      settlement_days_(settlement_days),
      settings_(index_->settings()) {
    const auto& updater = base().updater();
    index_->observable().register_observer(updater);
    curve_.register_observer(updater);
}

// The probe and the final swap both come from here with a zero spread, so they differ only in side
// and fixed rate.
std::shared_ptr<VanillaSwap> SwaptionHelper::make_swap(Schedule fixed_schedule, Schedule floating_schedule,
                                                       SwapType type, Real fixed_rate) const {
    return VanillaSwap::make(type, std::move(fixed_schedule), fixed_leg_day_counter_, std::move(floating_schedule),
                             index_, floating_leg_day_counter_, nominal_, fixed_rate, 0.0, std::nullopt, settings_);
}

Date SwaptionHelper::exercise_date() const {
    const Date reference = curve_.current_link()->reference_date();
    // Translated here as well as in build_and_store(), because require_unexpired() reaches this
    // method without going through a build.
    try {
        return index_->fixing_calendar().advance_by_period(reference, maturity_, index_->business_day_convention(),
                                                           false);
    } catch (const FatalError&) {
        ORV_FAIL("invalid swaption helper dates or schedule");
    }
}

// The true flag makes the evaluation date itself count as expired, so a swaption exercised today
// is refused.
void SwaptionHelper::require_unexpired(Date exercise) const { orvane::require_unexpired(exercise, *settings_, true); }

void SwaptionHelper::require_unexpired() const { require_unexpired(exercise_date()); }

std::shared_ptr<Swaption> SwaptionHelper::build() const {
    const Calendar& calendar = index_->fixing_calendar();
    const BusinessDayConvention convention = index_->business_day_convention();
    const Date exercise = exercise_date();
    // An explicit count, zero included, is taken in business days from the exercise: 2 days from a
    // Thursday give Monday when Friday and Monday are both open. Without a count, the index's own
    // value date applies, read from a business day because the exercise is first rolled forward.
    const Date start =
        settlement_days_
            ? calendar.advance(exercise, static_cast<std::int32_t>(*settlement_days_), TimeUnit::Days, convention,
                               false)
            : index_->value_date(calendar.adjust(exercise, BusinessDayConvention::Following));
    // The length runs from the swap's start, not from the exercise, so the settlement lag does not
    // shorten the swap.
    const Date end = calendar.advance_by_period(start, length_, convention, false);

    const Schedule fixed(start, end, fixed_leg_tenor_, calendar, convention, convention, DateGeneration::Forward,
                         false);
    const Schedule floating(start, end, index_->tenor(), calendar, convention, convention, DateGeneration::Forward,
                            false);
    const auto engine = DiscountingSwapEngine::make(curve_, std::nullopt, std::nullopt, std::nullopt, settings_);

    // The fair rate depends on the schedules and the curve, not on the swap's own side or fixed
    // rate, so a receiver at zero serves as the probe.
    const auto probe = make_swap(fixed, floating, SwapType::Receiver, 0.0);
    probe->set_pricing_engine(engine);
    const Real fair_rate = probe->fair_rate();

    SwapType type = SwapType::Receiver;
    Real rate = fair_rate;
    // With a fair rate of 3%, a strike of 2.5% gives a receiver and 3.5% a payer, both out of the
    // money; a strike equal to the fair rate gives a receiver.
    if (strike_) {
        // an undefined comparison takes the payer side
        type = *strike_ <= fair_rate ? SwapType::Receiver : SwapType::Payer;
        rate = *strike_;
    }
    const auto swap = make_swap(fixed, floating, type, rate);
    swap->set_pricing_engine(engine);
    return Swaption::make(swap, std::make_shared<EuropeanExercise>(exercise), SettlementType::Physical,
                          SettlementMethod::PhysicalOTC, settings_);
}

// Does no expiry check, so the pricing methods make theirs first. The result carries no pricing
// engine until a caller sets one. swaption_ changes only after a successful build.
std::shared_ptr<Swaption> SwaptionHelper::build_and_store() const {
    std::shared_ptr<Swaption> built;
    try {
        built = build();
    } catch (const FatalError&) {
        // the date and schedule generators abort on impossible input (a zero
        // length, dates out of range): report it as the helper's error
        ORV_FAIL("invalid swaption helper dates or schedule");
    }
    swaption_ = built;
    return built;
}

Real SwaptionHelper::black_price(Real volatility) const {
    require_unexpired();
    const auto swaption = build_and_store();
    const Handle<Quote> quote(SimpleQuote::make(volatility));
    std::shared_ptr<PricingEngine> engine;
    // Only the Black engine takes the shift; the normal volatility applies to the unshifted rate.
    if (base().volatility_type() == VolatilityType::Normal)
        engine = BachelierSwaptionEngine::with_flat_vol(curve_, quote, Actual365Fixed::make(),
                                                        CashAnnuityModel::DiscountCurve, settings_);
    else
        engine = BlackSwaptionEngine::with_flat_vol(curve_, quote, Actual365Fixed::make(),
                                                    CashAnnuityModel::DiscountCurve, settings_, base().shift());
    swaption->set_pricing_engine(engine);
    // swaption_ points to the same object, so the model engine is put back on success and on
    // failure alike. With no model engine set, the flat-volatility one remains.
    const auto reinstall = [&] {
        if (base().engine()) swaption->set_pricing_engine(base().engine());
    };
    Real value = 0.0;
    try {
        value = swaption->npv();
    } catch (...) {
        reinstall();
        throw;
    }
    reinstall();
    return value;
}

Real SwaptionHelper::model_value() const {
    // the swaption priced is the one last built, when there is one
    std::shared_ptr<Swaption> swaption = swaption_;
    // Expiry is tested on the stored swaption's own exercise date, since that is what gets priced;
    // a date recomputed from a curve that has moved could differ.
    if (swaption) {
        require_unexpired(swaption->exercise()->last_date());
    } else {
        require_unexpired();
        swaption = build_and_store();
    }
    // Tested after the build, so a swaption built just above stays stored even when this throws.
    ORV_REQUIRE(base().engine() != nullptr, "no model pricing engine set on the swaption helper");
    swaption->set_pricing_engine(base().engine());
    return swaption->npv();
}

std::string SwaptionHelper::description() const {
    if (strike_) return fmt("maturity {}, length {}, strike {}", maturity_, length_, *strike_);
    return fmt("maturity {}, length {}", maturity_, length_);
}

}  // namespace orvane
