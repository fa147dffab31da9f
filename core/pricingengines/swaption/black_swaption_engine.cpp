/*
 * Prices European swaptions with closed-form formulas, written once as a template over a spec that
 * supplies value, vega and delta for shifted-lognormal or normal volatility. A calculation checks
 * the exercise and the swap, values the swap on the engine's own curve, and turns those readings
 * into the formula's inputs: strike, forward, annuity and standard deviation. The swap object may
 * be in use elsewhere, so its pricing engine is exchanged only while the readings are taken. The
 * factory functions check that curve, surface and engine share one Settings object; the
 * constructor does not.
 */
#include "core/pricingengines/swaption/black_swaption_engine.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/cashflows/cash_flows.hpp"
#include "core/cashflows/coupon.hpp"
#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/fixed_vs_floating_swap.hpp"
#include "core/time/interest_rate.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/pricingengines/swap/discounting_swap_engine.hpp"
#include "core/settings.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/swaption/constant_swaption_volatility.hpp"
#include "core/time/calendars/null_calendar.hpp"

namespace orvane {

// ---- strategies ----------------------------------------------------------------------

Real Black76Spec::value(OptionType type, Real strike, Real forward, Real std_dev, Real annuity, Real displacement) {
    // The formula takes the total standard deviation, not an annual volatility, and the annuity
    // goes in where a plain option would pass its discount factor.
    return black_formula(type, strike, forward, std_dev, annuity, displacement);
}

// No option type is needed, because a call and a put on the same strike have the same vega. The
// standard deviation is volatility times the root of time, so the chain rule gives the factor
// below: with 4 years to exercise, the derivative is doubled.
Real Black76Spec::vega(Real strike, Real forward, Real std_dev, Real exercise_time, Real annuity,
                       Real displacement) {
    return black_formula_std_dev_derivative(strike, forward, std_dev, annuity, displacement) *
           std::sqrt(exercise_time);
}

Real Black76Spec::delta(OptionType type, Real strike, Real forward, Real std_dev, Real annuity, Real displacement) {
    return black_formula_forward_derivative(type, strike, forward, std_dev, annuity, displacement);
}

// The unnamed last parameter keeps the signature equal to that of Black76Spec, so calculate can
// call either spec with the same arguments.
Real BachelierSpec::value(OptionType type, Real strike, Real forward, Real std_dev, Real annuity, Real) {
    return bachelier_black_formula(type, strike, forward, std_dev, annuity);
}

Real BachelierSpec::vega(Real strike, Real forward, Real std_dev, Real exercise_time, Real annuity, Real) {
    return bachelier_black_formula_std_dev_derivative(strike, forward, std_dev, annuity) * std::sqrt(exercise_time);
}

Real BachelierSpec::delta(OptionType type, Real strike, Real forward, Real std_dev, Real annuity, Real) {
    return bachelier_black_formula_forward_derivative(type, strike, forward, std_dev, annuity);
}

// ---- engine --------------------------------------------------------------------------

template <class Spec>
BlackStyleSwaptionEngine<Spec>::BlackStyleSwaptionEngine(Handle<YieldTermStructure> discount_curve,
                                                         Handle<SwaptionVolatilityStructure> volatility,
                                                         CashAnnuityModel model, std::shared_ptr<Settings> settings)
    : discount_curve_(std::move(discount_curve)),
      volatility_(std::move(volatility)),
      settings_(std::move(settings)),
      model_(model),
      swap_engine_(DiscountingSwapEngine::make(discount_curve_, false, std::nullopt, std::nullopt, settings_)) {
    // The swap engine was built from the members, since the parameters had already been moved
    // from. It must therefore stay declared after discount_curve_ and settings_ in the class.
    discount_curve_.register_observer(forwarder());
    volatility_.register_observer(forwarder());
}

template <class Spec>
std::shared_ptr<BlackStyleSwaptionEngine<Spec>> BlackStyleSwaptionEngine<Spec>::make(
    Handle<YieldTermStructure> discount_curve, Handle<SwaptionVolatilityStructure> volatility, CashAnnuityModel model,
    std::shared_ptr<Settings> settings) {
    // The engine values the swap on `settings`: a curve or a surface moving
    // on another Settings object would date the swaption twice.
    ORV_REQUIRE(share_settings(followed_settings(discount_curve), settings),
                "engine and discount curve must share settings");
    ORV_REQUIRE(share_settings(followed_settings(volatility), settings),
                "engine and volatility surface must share settings");
    // The arguments are moved only here, because both checks above still read them.
    return std::make_shared<BlackStyleSwaptionEngine>(std::move(discount_curve), std::move(volatility), model,
                                                      std::move(settings));
}

template <class Spec>
std::shared_ptr<BlackStyleSwaptionEngine<Spec>> BlackStyleSwaptionEngine<Spec>::with_flat_vol(
    Handle<YieldTermStructure> discount_curve, Handle<Quote> volatility, DayCounter day_counter,
    CashAnnuityModel model, std::shared_ptr<Settings> settings, Real displacement) {
    // The surface gets a copy of `settings` and the engine the original pointer, so the volatility
    // check in make holds. Taking the volatility type from Spec also meets the type check in
    // calculate.
    std::shared_ptr<SwaptionVolatilityStructure> surface = ConstantSwaptionVolatility::assemble(
        TermStructureBase::moving(0, NullCalendar::make(), std::move(day_counter), settings),
        BusinessDayConvention::Following, std::move(volatility), Spec::volatility_type, true, displacement);
    return make(std::move(discount_curve), Handle<SwaptionVolatilityStructure>(std::move(surface)), model,
                std::move(settings));
}

namespace black_swaption_detail {

// What the engine reads from the underlying swap while its own engine is
// installed.
struct SwapReadings {
    // Also the default discount date of a par-yield cash annuity, besides being reported in the
    // results.
    Date valuation_date;
    Real fair_rate;
    // Both BPS figures carry the sign of their leg, paid or received, so calculate takes absolute
    // values.
    Real fixed_leg_bps;
    Real floating_leg_bps;
};

// Values the swap with `engine`, then puts back the engine it had before
// (also when the valuation fails); a swap without an engine keeps `engine`.
SwapReadings read_swap(FixedVsFloatingSwap& swap, const std::shared_ptr<PricingEngine>& engine) {
    // Holding a shared pointer keeps the previous engine alive while the swap does not refer to
    // it.
    const std::shared_ptr<PricingEngine> previous = swap.pricing_engine();
    swap.set_pricing_engine_silent(engine);
    const auto restore = [&] {
        if (previous != nullptr && previous != engine) swap.set_pricing_engine_silent(previous);
    };
    SwapReadings readings{};
    try {
        // All four figures are copied out before the engine is put back, because afterwards the
        // swap answers with its own engine again.
        readings.valuation_date = swap.valuation_date();
        readings.fair_rate = swap.fair_rate();
        readings.fixed_leg_bps = swap.fixed_leg_bps();
        readings.floating_leg_bps = swap.floating_leg_bps();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return readings;
}

}  // namespace black_swaption_detail

// Inputs are checked before the swap's engine is touched, and results are written only after the
// last formula has succeeded, so a failure on the way leaves no partly filled results.
template <class Spec>
void BlackStyleSwaptionEngine<Spec>::calculate() {
    // 1. the exercise and the swap
    ORV_REQUIRE(arguments_.exercise != nullptr, "exercise not set");
    ORV_REQUIRE(arguments_.swap != nullptr, "swap not set");
    const Exercise& exercise = *arguments_.exercise;
    ORV_REQUIRE(exercise.exercise_type() == ExerciseType::European, "not a European option");
    ORV_REQUIRE(!exercise.dates().empty(), "exercise has no dates");
    const Date exercise_date = exercise.dates().front();

    // 2. the market
    const std::shared_ptr<YieldTermStructure> discount = discount_curve_.current_link();
    const std::shared_ptr<SwaptionVolatilityStructure> vol = volatility_.current_link();
    ORV_REQUIRE(vol->volatility_type() == Spec::volatility_type, "{}", Spec::wrong_type_message);

    // 4.-5. the swap's terms
    FixedVsFloatingSwap& swap = *arguments_.swap;
    ORV_REQUIRE(!swap.legs().empty(), "swap has no legs");
    const Leg& fixed_leg = swap.leg(0);
    ORV_REQUIRE(!fixed_leg.empty(), "swap has no fixed leg");
    // The first fixed coupon supplies both the swap's start date and the day counter for the
    // par-yield annuity.
    const Coupon* first_coupon = fixed_leg.front()->as_coupon();
    ORV_REQUIRE(first_coupon != nullptr, "first fixed cash flow is not a coupon");
    const Date swap_start = first_coupon->accrual_start_date();
    // A swap starting on the exercise date itself is accepted.
    ORV_REQUIRE(swap_start >= exercise_date,
                "swap start ({}) before exercise date ({}) not supported in Black swaption engine", swap_start,
                exercise_date);
    // Not const: a floating spread is taken out of it further down.
    Real strike = swap.fixed_rate();
    const Real spread = swap.spread();
    const SwapType swap_type = swap.swap_type();
    const Schedule& fixed_schedule = swap.fixed_schedule();
    // Used only to compound the par yield; a schedule without a tenor counts as annual.
    const Frequency fixed_frequency =
        fixed_schedule.has_tenor() ? fixed_schedule.tenor().frequency() : Frequency::Annual;
    const std::vector<Date>& float_dates = swap.float_schedule().dates();
    ORV_REQUIRE(!float_dates.empty(), "floating schedule has no dates");

    // 6. the swap valued on the engine's curve
    const black_swaption_detail::SwapReadings readings = black_swaption_detail::read_swap(swap, swap_engine_);
    Real atm_forward = readings.fair_rate;

    // 7. spread correction
    Real correction = 0.0;
    // The spread is restated as a fixed rate and taken off both sides, leaving forward minus
    // strike unchanged. With spread 0.001 and BPS of 450 floating and -500 fixed, the correction
    // is 0.0009: a strike of 0.03 becomes 0.0291 and a forward of 0.032 becomes 0.0311. A zero
    // spread skips the division.
    if (spread != 0.0) {
        correction = spread * std::abs(readings.floating_leg_bps / readings.fixed_leg_bps);
        strike -= correction;
        atm_forward -= correction;
    }

    // 8. annuity
    Real annuity = 0.0;
    const SettlementType settlement_type = arguments_.settlement_type;
    const SettlementMethod settlement_method = arguments_.settlement_method;
    if (settlement_type == SettlementType::Physical ||
        settlement_method == SettlementMethod::CollateralizedCashPrice) {
        // BPS is the leg's value for a rate of 0.0001, so the division gives its value per unit of
        // rate: a BPS of -450 gives 4,500,000, nominal included.
        annuity = std::abs(readings.fixed_leg_bps) / 0.0001;
    } else if (settlement_method == SettlementMethod::ParYieldCurve) {
        // The leg is discounted at the par yield back to this date, and the curve covers the rest
        // of the way.
        const Date discount_date = model_ == CashAnnuityModel::SwapRate ? readings.valuation_date : swap_start;
        // The yield is the forward after the spread correction, so step 7 has to come first.
        const InterestRate yield(first_coupon->day_counter(), Compounding::Compounded, fixed_frequency, atm_forward);
        const Real bps = CashFlows::bps_at_yield(fixed_leg, yield, *settings_, false, discount_date, discount_date);
        annuity = std::abs(bps / 0.0001) * discount->discount_date(discount_date);
    } else {
        // Reached by a settlement that is not physical and uses neither of the two methods above.
        ORV_FAIL("invalid (settlementType, settlementMethod) pair");
    }

    // 9. swap length, at least one month
    const Real swap_length = std::max(vol->swap_length(float_dates.front(), float_dates.back()), 1.0 / 12.0);

    // 10. variance and displacement
    const Real variance = vol->black_variance(exercise_date, swap_length, strike);
    // Stays zero for normal volatility, where the shift is not even queried.
    Real displacement = 0.0;
    if constexpr (Spec::volatility_type == VolatilityType::ShiftedLognormal)
        displacement = vol->shift(exercise_date, swap_length);
    const Real std_dev = std::sqrt(variance);

    // 11.-12. the formulas
    const OptionType type = swap_type == SwapType::Payer ? OptionType::Call : OptionType::Put;
    const Real value = Spec::value(type, strike, atm_forward, std_dev, annuity, displacement);
    const Real exercise_time = vol->time_from_reference(exercise_date);
    const Real vega = Spec::vega(strike, atm_forward, std_dev, exercise_time, annuity, displacement);
    const Real delta = Spec::delta(type, strike, atm_forward, std_dev, annuity, displacement);
    const Real exercise_discount = discount->discount_date(exercise_date);
    // At expiry the quotient has no value: report the surface's volatility.
    const Real implied_volatility = exercise_time == 0.0
                                        ? std::abs(vol->volatility(exercise_date, swap_length, strike))
                                        : std_dev / std::sqrt(exercise_time);

    // 13. results
    results_.npv = value;
    // A closed-form price has no sampling error to report.
    results_.error_estimate.reset();
    results_.valuation_date = readings.valuation_date;
    results_.set_additional("spreadCorrection", correction);
    // Strike and forward are reported after the spread correction, so with a spread they differ
    // from the swap's own fixed and fair rates.
    results_.set_additional("strike", strike);
    results_.set_additional("atmForward", atm_forward);
    results_.set_additional("annuity", annuity);
    results_.set_additional("swapLength", swap_length);
    results_.set_additional("stdDev", std_dev);
    results_.set_additional("vega", vega);
    results_.set_additional("delta", delta);
    results_.set_additional("timeToExpiry", exercise_time);
    results_.set_additional("impliedVolatility", implied_volatility);
    // The value carried forward to the exercise date: 19,600 with a discount factor of 0.98 gives
    // 20,000.
    results_.set_additional("forwardPrice", value / exercise_discount);
}

// The member templates are defined in this source file and the header declares these two
// instantiations extern, so other sources link against the code generated here. A further spec
// needs its own line.
template class BlackStyleSwaptionEngine<Black76Spec>;
template class BlackStyleSwaptionEngine<BachelierSpec>;

}  // namespace orvane
