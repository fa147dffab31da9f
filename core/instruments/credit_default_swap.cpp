/*
 * Builds credit default swaps from a schedule and contract terms, and hands them to a pricing
 * engine through argument and result records. Construction funnels through build, which checks the
 * dates and derives the premium leg, the upfront flow and the optional accrual rebate. Pricing
 * fills the arguments with setup_arguments, and fetch_results copies the engine's figures into
 * cached fields that the accessors read after calculate. The hazard-rate search bypasses that
 * cache: it drives an engine of its own with the same arguments and varies a single quote until
 * the NPV meets a target.
 */
#include "core/instruments/credit_default_swap.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "core/cashflows/coupon.hpp"
#include "core/cashflows/fixed_rate_leg.hpp"
#include "core/error.hpp"
#include "core/math/comparison.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/valuation_failure.hpp"
#include "core/pricingengines/credit/isda_cds_engine.hpp"
#include "core/pricingengines/credit/mid_point_cds_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/settings.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "core/time/checked_date.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "core/time/time_unit.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"
#include "support/format.hpp"

namespace orvane {

// The upfront, the trade date and the accrual rebate are not checked. The first is unset for a
// contract quoted by running spread alone, and the rebate is null when the terms do not ask for
// one, so an engine must allow for both.
void CdsArguments::validate() const {
    ORV_REQUIRE(side.has_value(), "side not set");
    ORV_REQUIRE(notional.has_value(), "notional not set");
    ORV_REQUIRE(*notional != 0.0, "null notional set");
    ORV_REQUIRE(spread.has_value(), "spread not set");
    ORV_REQUIRE(!leg.empty(), "coupons not set");
    ORV_REQUIRE(upfront_payment != nullptr, "upfront payment not set");
    ORV_REQUIRE(claim != nullptr, "claim not set");
    ORV_REQUIRE(protection_start.has_value(), "protection start date not set");
    ORV_REQUIRE(maturity.has_value(), "maturity date not set");
}

// Returns the record to a state where nothing is computed. A figure that the next engine run does
// not supply then reads as unset instead of repeating the previous run's number.
void CdsResults::reset() {
    InstrumentResults::reset();
    fair_spread.reset();
    fair_upfront.reset();
    coupon_leg_bps.reset();
    coupon_leg_npv.reset();
    default_leg_npv.reset();
    upfront_bps.reset();
    upfront_npv.reset();
    accrual_rebate_npv.reset();
}

void CdsResults::require_finite() const {
    InstrumentResults::require_finite();
    require_finite_result("fair spread", fair_spread);
    require_finite_result("fair upfront", fair_upfront);
    require_finite_result("coupon-leg BPS", coupon_leg_bps);
    require_finite_result("coupon-leg NPV", coupon_leg_npv);
    require_finite_result("default-leg NPV", default_leg_npv);
    require_finite_result("upfront BPS", upfront_bps);
    require_finite_result("upfront NPV", upfront_npv);
    require_finite_result("accrual-rebate NPV", accrual_rebate_npv);
}

namespace {

// The coupon accrued before the trade, which the seller hands back at
// settlement: what the first coupon paying after the day following the trade
// has accrued by that day. A coupon paying exactly on that day is settled in
// full by the buyer's side only when it is the last one.
Real accrual_rebate_amount(const Leg& leg, Date trade_date, Date first_schedule_date) {
    // Nothing has accrued before the schedule begins, so there is nothing to hand back.
    if (trade_date < first_schedule_date) return 0.0;
    // The trade day itself counts as accrued, hence the extra day: a trade on 10 May accrues up to
    // 11 May.
    const Date after_trade = trade_date + 1;
    // Relies on the leg being in payment order, since the first coupon not yet paid decides the
    // result. With payments on 20 March and 20 June and a trade on 10 May, the March coupon is
    // skipped and the June one gives its accrual to 11 May.
    for (std::size_t i = 0; i < leg.size(); ++i) {
        const Coupon* coupon = leg[i]->as_coupon();
        ORV_REQUIRE(coupon != nullptr, "premium leg flow #{} is not a coupon", i + 1);
        const Date payment = coupon->date();
        if (payment < after_trade) continue;
        if (payment > after_trade) return coupon->accrued_amount(after_trade);
        // A trade on 19 June meets a 20 June payment here. The rebate is zero if more coupons
        // follow, because the next period has accrued nothing yet, and the full coupon if this is
        // the last.
        return i + 1 == leg.size() ? coupon->amount() : 0.0;
    }
    // Reached when every coupon was paid by the trade date.
    return 0.0;
}

}  // namespace

std::shared_ptr<CreditDefaultSwap> CreditDefaultSwap::make(ProtectionSide side, Real notional, Real spread,
                                                           const Schedule& schedule,
                                                           BusinessDayConvention payment_convention,
                                                           const DayCounter& day_counter, bool settles_accrual,
                                                           bool pays_at_default_time,
                                                           std::shared_ptr<Settings> settings) {
    // Terms other than these two flags keep the defaults of CdsTerms, including the choice of
    // dates, claim and rebate.
    CdsTerms terms;
    terms.settles_accrual = settles_accrual;
    terms.pays_at_default_time = pays_at_default_time;
    return with_terms(side, notional, spread, schedule, payment_convention, day_counter, terms, std::move(settings));
}

std::shared_ptr<CreditDefaultSwap> CreditDefaultSwap::with_terms(ProtectionSide side, Real notional, Real spread,
                                                                 const Schedule& schedule,
                                                                 BusinessDayConvention payment_convention,
                                                                 const DayCounter& day_counter,
                                                                 const CdsTerms& terms,
                                                                 std::shared_ptr<Settings> settings) {
    // No upfront is quoted, which stays distinct from an upfront of zero: the contract's upfront_
    // remains unset although build still creates a zero payment.
    return build(side, std::nullopt, schedule, payment_convention, day_counter, terms, notional, spread,
                 std::move(settings));
}

// Resolves each optional term to a concrete value in dependency order: protection start, then
// trade date, then upfront date, then the flows paid on that date. Changing the order breaks a
// default, since each one is derived from the value before it.
std::shared_ptr<CreditDefaultSwap> CreditDefaultSwap::build(ProtectionSide side, std::optional<Real> upfront,
                                                            const Schedule& schedule,
                                                            BusinessDayConvention payment_convention,
                                                            const DayCounter& day_counter, const CdsTerms& terms,
                                                            Real notional, Real spread,
                                                            std::shared_ptr<Settings> settings) {
    ORV_ASSERT(settings != nullptr, "a credit default swap needs a Settings object");
    ORV_REQUIRE(schedule.size() > 0, "CreditDefaultSwap needs a non-empty schedule.");

    const Date first_date = schedule.start_date();
    const Date protection_start = terms.protection_start.value_or(first_date);
    // Standard contracts accrue from the last roll date while protection
    // starts at the trade; elsewhere protection must cover the whole accrual.
    const bool cds_rule = schedule.rule() == DateGeneration::CDS || schedule.rule() == DateGeneration::CDS2015;
    // OldCDS does not count as a cds_rule here, so its schedules face this check too. Their trade
    // date also defaults to the day before protection starts: protection from 20 March implies a
    // trade on 19 March, whereas under CDS or CDS2015 it implies 20 March.
    ORV_REQUIRE(cds_rule || !(protection_start > first_date), "protection can not start after accrual");

    FixedRateLeg leg_builder = FixedRateLeg(schedule)
                                   .with_notional(notional)
                                   .with_coupon_rate(day_counter, Compounding::Simple, Frequency::Annual, spread)
                                   .with_payment_adjustment(payment_convention);
    if (terms.last_period_day_counter) {
        leg_builder = leg_builder.with_last_period_day_counter(*terms.last_period_day_counter);
    }
    Leg leg = leg_builder.build();

    // The caller's dates may sit at the ends of the supported range: stepping
    // past them is an error of the contract, not a fatal assertion.
    const Date trade_date =
        terms.trade_date ? *terms.trade_date : (cds_rule ? protection_start : checked_add_days(protection_start, -1));
    // An explicit upfront date is taken as it stands. Otherwise the settlement lag is counted from
    // the trade date on the schedule's own calendar, and a fatal date failure is turned into an
    // ordinary error that the caller can handle.
    const Date upfront_date = terms.upfront_date ? *terms.upfront_date : [&] {
        try {
            return schedule.calendar().advance(trade_date, terms.cash_settlement_days, TimeUnit::Days,
                                               payment_convention, false);
        } catch (const FatalError& e) {
            ORV_FAIL("{}", e.text());
        }
    }();
    // Applies to explicit and derived dates alike. A derived date can fail it when the trade date
    // lies well before protection starts and the settlement lag is short.
    ORV_REQUIRE(!(upfront_date < protection_start),
                "The cash settlement date must not be before the protection start date.");

    // Created even without an upfront, with amount zero, because CdsArguments::validate refuses a
    // null upfront payment. The quoted upfront is a fraction of the notional: 0.02 on 1,000,000
    // pays 20,000.
    std::shared_ptr<const SimpleCashFlow> upfront_payment =
        SimpleCashFlow::make(upfront_date, upfront ? notional * *upfront : 0.0);
    std::shared_ptr<const SimpleCashFlow> accrual_rebate;
    if (terms.rebates_accrual) {
        // Paid on the same date as the upfront. It has to be computed before the leg is moved into
        // the contract below.
        accrual_rebate = SimpleCashFlow::make(upfront_date, accrual_rebate_amount(leg, trade_date, first_date));
    }
    std::shared_ptr<const Claim> claim = terms.claim ? terms.claim : std::make_shared<const FaceValueClaim>();

    auto contract = std::make_shared<CreditDefaultSwap>(
        Key(), side, notional, spread, upfront, std::move(leg), std::move(upfront_payment), std::move(accrual_rebate),
        std::move(claim), protection_start, trade_date, schedule.end_date(), terms.cash_settlement_days,
        terms.settles_accrual, terms.pays_at_default_time, std::move(settings));
    // The settings pointer was moved into the contract, so the local one is now null and the
    // contract's copy must be used. Registration lets changes in the settings, such as a new
    // evaluation date, reach the contract.
    contract->register_with(contract->settings_->observable());
    return contract;
}

// Only stores what build has already checked and derived. It repeats none of those checks, so new
// contracts should go through the factories.
CreditDefaultSwap::CreditDefaultSwap(Key, ProtectionSide side, Real notional, Real spread,
                                     std::optional<Real> upfront, Leg leg,
                                     std::shared_ptr<const SimpleCashFlow> upfront_payment,
                                     std::shared_ptr<const SimpleCashFlow> accrual_rebate,
                                     std::shared_ptr<const Claim> claim, Date protection_start, Date trade_date,
                                     Date maturity, std::int32_t cash_settlement_days, bool settles_accrual,
                                     bool pays_at_default_time, std::shared_ptr<Settings> settings)
    : side_(side),
      notional_(notional),
      spread_(spread),
      upfront_(upfront),
      leg_(std::move(leg)),
      upfront_payment_(std::move(upfront_payment)),
      accrual_rebate_(std::move(accrual_rebate)),
      claim_(std::move(claim)),
      protection_start_(protection_start),
      trade_date_(trade_date),
      maturity_(maturity),
      cash_settlement_days_(cash_settlement_days),
      settles_accrual_(settles_accrual),
      pays_at_default_time_(pays_at_default_time),
      settings_(std::move(settings)) {}

// The accessors from here to accrual_rebate_npv share one pattern. calculate must run first
// because it brings the cached fields up to date; a field still unset afterwards means the engine
// does not provide that figure, which is an error. An expired contract reports zero instead.
Real CreditDefaultSwap::fair_spread() const {
    calculate();
    ORV_REQUIRE(fair_spread_.has_value(), "fair spread not available");
    return *fair_spread_;
}

Real CreditDefaultSwap::fair_upfront() const {
    calculate();
    ORV_REQUIRE(fair_upfront_.has_value(), "fair upfront not available");
    return *fair_upfront_;
}

Real CreditDefaultSwap::coupon_leg_bps() const {
    calculate();
    ORV_REQUIRE(coupon_leg_bps_.has_value(), "coupon-leg BPS not available");
    return *coupon_leg_bps_;
}

Real CreditDefaultSwap::coupon_leg_npv() const {
    calculate();
    ORV_REQUIRE(coupon_leg_npv_.has_value(), "coupon-leg NPV not available");
    return *coupon_leg_npv_;
}

Real CreditDefaultSwap::default_leg_npv() const {
    calculate();
    ORV_REQUIRE(default_leg_npv_.has_value(), "default-leg NPV not available");
    return *default_leg_npv_;
}

Real CreditDefaultSwap::upfront_bps() const {
    calculate();
    ORV_REQUIRE(upfront_bps_.has_value(), "upfront BPS not available");
    return *upfront_bps_;
}

Real CreditDefaultSwap::upfront_npv() const {
    calculate();
    ORV_REQUIRE(upfront_npv_.has_value(), "upfront NPV not available");
    return *upfront_npv_;
}

Real CreditDefaultSwap::accrual_rebate_npv() const {
    calculate();
    ORV_REQUIRE(accrual_rebate_npv_.has_value(), "accrual-rebate NPV not available");
    return *accrual_rebate_npv_;
}

// Finds the flat hazard rate at which this contract's NPV equals target_npv under the chosen
// model. It works on a local engine and curve, so the contract's own engine and cached results are
// left untouched. A bracketing search comes first, and a bisection takes over if that search runs
// into rates the engine cannot value.
Real CreditDefaultSwap::implied_hazard_rate(const Handle<YieldTermStructure>& discount, const DayCounter& day_counter,
                                            PricingModel model, Real target_npv, Real recovery_rate,
                                            Real accuracy) const {
    // Given to the solver and also used, separately, to limit the bisection further down.
    constexpr std::size_t MAX_EVALUATIONS = 100;
    // Compared here, not left to the engine built below: the caller passed
    // a curve, not an engine, and the refusal names what was passed.
    ORV_REQUIRE(share_settings(followed_settings(discount), settings_), "CDS and discount curve must share settings");
    // The one input that changes during the search: the curve reads this quote, and npv_error sets
    // it before each pricing.
    const std::shared_ptr<SimpleQuote> hazard = SimpleQuote::make();
    // Referenced on the evaluation date itself, weekend or not: the ISDA
    // engine wants its curves to start today.
    const Handle<DefaultProbabilityTermStructure> probability(
        FlatHazardRate::moving(0, NullCalendar::make(), Handle<Quote>(hazard), day_counter, settings_));
    std::shared_ptr<CdsEngineBase> engine;
    if (model == PricingModel::Isda) {
        auto isda = IsdaCdsEngine::make(probability, discount, std::nullopt, settings_, recovery_rate);
        isda->set_numerical_fix(NumericalFix::Taylor);
        isda->set_accrual_bias(AccrualBias::HalfDayBias);
        isda->set_forwards_in_coupon_period(ForwardsInCouponPeriod::Piecewise);
        engine = std::move(isda);
    } else {
        engine = MidPointCdsEngine::make(probability, discount, std::nullopt, settings_, recovery_rate);
    }
    // The contract's terms stay fixed during the search, so the record is filled and validated
    // once. The engine is then called directly, without going through the instrument's calculate.
    setup_arguments(engine->arguments_mut());
    engine->arguments_mut().validate();

    // A reference into the engine, so it shows the latest figures after each pricing without being
    // fetched again.
    const CdsResults& results = static_cast<const CdsResults&>(engine->results());
    // What the search has seen: the lowest and highest rates it valued, with
    // their NPVs, whether valuations fell on both sides of the target, and
    // the first rate that failed; the engine's latest error, with its rate.
    struct Seen {
        std::optional<Real> low_rate, low_npv, high_rate, high_npv, failed_rate;
        bool below = false, above = false;
    } seen;
    ValuationFailure failure("hazard rate", ORV_HERE);
    // Prices the contract at hazard rate h and returns NPV minus target, noting the outcome in
    // seen. NaN stands for a failed valuation, whether the engine threw, gave no NPV or gave a
    // non-finite one. The bisection below relies on that signal.
    auto npv_error = [&](Real h) -> Real {
        hazard->set_value(h);
        std::optional<Real> npv, error;
        try {
            engine->calculate();
            if (results.npv) {
                npv = *results.npv;
                error = *npv - target_npv;
            }
        } catch (const CoreError& e) {
            (void)failure.keep(h, e);
        }
        if (!error || !std::isfinite(*error)) {
            // Only the first failure is kept, as it marks the far end of the gap that the
            // bisection starts from.
            if (!seen.failed_rate) seen.failed_rate = h;
            return std::numeric_limits<Real>::quiet_NaN();
        }
        (*error < 0.0 ? seen.below : seen.above) = true;
        // The first rate that values sets both the low and the high end, so either both are set or
        // neither is.
        if (!seen.low_rate || h < *seen.low_rate) {
            seen.low_rate = h;
            seen.low_npv = npv;
        }
        if (!seen.high_rate || h > *seen.high_rate) {
            seen.high_rate = h;
            seen.high_npv = npv;
        }
        return *error;
    };
    // A failed valuation ends a solve with the engine's reason.
    ValuationObjective objective(npv_error, failure);
    // Named here: the search would report a non-finite target or the guess
    // a recovery of 1 makes infinite only as a failed function value.
    ORV_REQUIRE(std::isfinite(target_npv), "target_npv must be finite, not {}", short_form(target_npv));
    ORV_REQUIRE(recovery_rate >= 0.0 && recovery_rate < 1.0, "recovery_rate must be in [0, 1), not {}",
                short_form(recovery_rate));
    // The usual approximation of hazard rate as spread over loss given default, scaled from a
    // 360-day to a 365-day year. A spread of 0.01 with recovery 0.4 gives 0.01 / 0.6 * 365 / 360,
    // about 0.0169, and a first step of about 0.0017.
    const Real guess = spread_ / (1.0 - recovery_rate) * 365.0 / 360.0;
    const Real step = guess * 0.1;
    Brent solver(MAX_EVALUATIONS);
    // A negative hazard rate means nothing: the search stays at zero or above,
    // and a target no such rate reaches fails as unbracketed.
    solver.set_lower_bound(0.0);
    try {
        return solver.solve(objective, accuracy, guess, step);
    } catch (const CoreError&) {
        // Every valuation failing, or one failing inside a bracket already
        // found, is left as it was.
        if (!seen.failed_rate || !seen.low_rate || (seen.below && seen.above)) throw;
    }

    // The bracket search stepped out to a rate the engine cannot value (the
    // ISDA engine's closed forms break down once survival underflows) before
    // the NPV reached the target. The target may still lie between that rate
    // and the last one valued on its side: bisect the gap towards the edge of
    // the rates that value, and solve on the first bracket that appears.
    const bool failed_above = *seen.failed_rate > *seen.high_rate;
    // All valuations so far fell on one side of the target, since the mixed case was rethrown
    // above. valued_error therefore carries the sign that the bisection needs to see change.
    Real valued = failed_above ? *seen.high_rate : *seen.low_rate;
    Real valued_error = (failed_above ? *seen.high_npv : *seen.low_npv) - target_npv;
    Real failed = *seen.failed_rate;
    // Each pass halves the gap and keeps a rate that values at one end and one that fails at the
    // other. With valued 1 and failed 3, a failure at 2 moves failed to 2, and a same-sided NPV at
    // 1.5 moves valued to 1.5. An NPV across the target at 1.75 then gives the bracket 1.5 to
    // 1.75.
    for (std::size_t i = 0; i < MAX_EVALUATIONS && std::fabs(failed - valued) > accuracy; ++i) {
        const Real middle = valued + (failed - valued) * 0.5;
        // Once the two ends are neighbouring floating-point numbers the midpoint rounds to one of
        // them. Stopping here avoids repeating the same valuation when accuracy is finer than that
        // spacing.
        if (middle == valued || middle == failed) break;
        const Real error = npv_error(middle);
        if (std::isnan(error)) {
            failed = middle;
        } else if (close(error, 0.0)) {
            // An exact hit must be caught before the sign test, which would count a zero error as
            // negative.
            return middle;
        } else if ((error > 0.0) != (valued_error > 0.0)) {
            // The solver needs its bounds in ascending order, and middle lies above valued only
            // when the failing rates are the higher ones.
            const Real lower = failed_above ? valued : middle;
            const Real upper = failed_above ? middle : valued;
            // Both ends have been valued and lie on opposite sides of the target, so the solver
            // can start from their midpoint without searching for a bracket.
            return solver.solve_bracketed(objective, accuracy, lower + (upper - lower) * 0.5, lower, upper);
        } else {
            valued = middle;
            valued_error = error;
        }
    }
    // The kept error is the latest one and may belong to another rate. Its reason is quoted only
    // if it arose at the rate being reported. A rate that failed through an absent or non-finite
    // NPV has no reason to quote and falls to the shorter message.
    if (failure.failed_at(failed))
        ORV_FAIL("target NPV {} not reached: the search valued hazard rates from {} (NPV {}) to {} (NPV {}), and the "
                 "valuation fails at hazard rate {}: {}",
                 short_form(target_npv), short_form(*seen.low_rate), short_form(*seen.low_npv),
                 short_form(*seen.high_rate), short_form(*seen.high_npv), short_form(failed), failure.reason());
    ORV_FAIL("target NPV {} not reached: the search valued hazard rates from {} (NPV {}) to {} (NPV {}), and the "
             "valuation fails at hazard rate {}",
             short_form(target_npv), short_form(*seen.low_rate), short_form(*seen.low_npv),
             short_form(*seen.high_rate), short_form(*seen.high_npv), short_form(failed));
}

// Takes the end of the last accrual period, not its payment date, which the payment convention may
// have moved to a later or earlier day.
Date CreditDefaultSwap::protection_end_date() const {
    ORV_REQUIRE(!leg_.empty(), "protection end date requires a non-empty premium leg");
    const Coupon* last = leg_.back()->as_coupon();
    ORV_REQUIRE(last != nullptr, "protection end date requires a final premium coupon");
    return last->accrual_end_date();
}

// Goes backwards because the last coupon is normally the last to be paid, so a live contract is
// usually settled at the first look. An empty leg counts as expired.
bool CreditDefaultSwap::is_expired() const {
    for (auto it = leg_.rbegin(); it != leg_.rend(); ++it) {
        if (!(*it)->has_occurred(*settings_)) return false;
    }
    return true;
}

// Sets zeros instead of clearing the fields, so the accessors return 0 for an expired contract and
// do not fail as unavailable.
void CreditDefaultSwap::setup_expired() const {
    Instrument::setup_expired();
    fair_spread_ = 0.0;
    fair_upfront_ = 0.0;
    coupon_leg_bps_ = 0.0;
    coupon_leg_npv_ = 0.0;
    default_leg_npv_ = 0.0;
    upfront_bps_ = 0.0;
    upfront_npv_ = 0.0;
    // Also zeroed: left alone it would report an earlier valuation's rebate.
    accrual_rebate_npv_ = 0.0;
}

// Used by regular pricing and by implied_hazard_rate, so a field added to CdsArguments needs to be
// filled here to reach either path.
void CreditDefaultSwap::setup_arguments(Arguments& arguments) const {
    CdsArguments* args = exact_record_cast<CdsArguments>(arguments);
    ORV_REQUIRE(args != nullptr, "wrong argument type");
    args->side = side_;
    args->notional = notional_;
    args->upfront = upfront_;
    args->spread = spread_;
    // Reuses the record's storage from the previous calculation.
    args->leg.assign(leg_.begin(), leg_.end());
    // cash_settlement_days_ is not passed on, because its effect is already contained in the date
    // of this payment.
    args->upfront_payment = upfront_payment_;
    args->accrual_rebate = accrual_rebate_;
    args->claim = claim_;
    args->protection_start = protection_start_;
    args->trade_date = trade_date_;
    args->maturity = maturity_;
    args->settles_accrual = settles_accrual_;
    args->pays_at_default_time = pays_at_default_time_;
}

// Overwrites every cached figure, unset ones included. A value from an earlier engine therefore
// cannot survive a switch to one that does not compute it, and the matching accessor then fails.
void CreditDefaultSwap::fetch_results(const Results& results) const {
    const CdsResults* cds = exact_record_cast<CdsResults>(results);
    ORV_REQUIRE(cds != nullptr, "wrong result type");
    store_results(*cds);
    fair_spread_ = cds->fair_spread;
    fair_upfront_ = cds->fair_upfront;
    coupon_leg_bps_ = cds->coupon_leg_bps;
    coupon_leg_npv_ = cds->coupon_leg_npv;
    default_leg_npv_ = cds->default_leg_npv;
    upfront_bps_ = cds->upfront_bps;
    upfront_npv_ = cds->upfront_npv;
    accrual_rebate_npv_ = cds->accrual_rebate_npv;
}

}  // namespace orvane
