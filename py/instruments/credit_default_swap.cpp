/*
 * Exposes a credit-default swap to Python, with two enumerations, two ways to build the contract
 * and a set of valuations. Both builders end in built(), which guards the premium leg's payment
 * rolls with the schedule's own calendar; calls that can value the contract go through valued(),
 * which guards the curves' date rolls instead. The contract holds its engine, attached by a setter
 * or by price(), and the leg values, fair quotes and NPV need one first. implied_hazard_rate()
 * stands apart: it uses an engine of its own and leaves the attached one alone.
 */
#include "py/instruments/credit_default_swap.hpp"

#include <optional>
#include <utility>

#include "py/pricingengines/cds_engines.hpp"
#include "py/results/results.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Buyer 0 and Seller 1 must equal the core's ProtectionSide: both builders convert with
// static_cast, which carries the number over without a check, so a mismatch would silently swap
// the two sides.
const EnumDef EnumTraits<PyProtectionSide>::def{
    "orvane.instruments",
    "ProtectionSide",
    "Which leg of a default-protection contract a party holds.\n\n"
    "The buyer pays the premium leg and receives the default payment; the seller\n"
    "the reverse.",
    {{"Buyer", 0}, {"Seller", 1}},
};

// Converted by static_cast in implied_hazard_rate(), so the numbers have to follow the core's
// PricingModel. A model added to the core needs its entry here with the same number.
const EnumDef EnumTraits<PyPricingModel>::def{
    "orvane.instruments",
    "PricingModel",
    "The model a quoted contract is inverted under by\n"
    "CreditDefaultSwap.implied_hazard_rate.\n\n"
    "Midpoint is not ISDA conform; Isda carries the three fidelity flags that the\n"
    "core fixes at that call site (NumericalFix.Taylor, AccrualBias.HalfDayBias,\n"
    "ForwardsInCouponPeriod.Piecewise).",
    {{"Midpoint", 0}, {"Isda", 1}},
};

namespace cds_binding {

// spread is a plain fraction a year: 0.01 on a notional of 10,000,000 accrues 100,000 over a full
// year, before the day counter scales it to each period. The parameter order here is that of
// cds_new(), with settings last.
constexpr const char* CLASS_DOC =
    R"(CreditDefaultSwap(side, notional, spread, schedule, payment_convention, day_counter, settles_accrual, pays_at_default_time, settings)
--

A credit-default swap quoted as a running spread.

The protection buyer pays the running spread on the premium leg and receives
the claim when the reference entity defaults before the protection ends.
Pricing needs an engine: set_engine() or set_isda_engine() must be called
before npv(). The remaining terms (the face-value claim, three cash-settlement
days, the protection start on the schedule's first date, the accrual rebate)
take their standard values; with_terms() quotes some of them.

Args:
    side (ProtectionSide): The side held.
    notional (float): The notional the premium and the claim refer to.
    spread (float): The running spread, as a fraction of the notional a year.
    schedule (Schedule): The premium schedule.
    payment_convention (BusinessDayConvention): The roll of payment dates on
        the schedule's calendar.
    day_counter (DayCounter): The accrual day count of the premium leg.
    settles_accrual (bool): Whether the premium accrued at default is paid.
    pays_at_default_time (bool): Whether protection is paid at the default
        date rather than at the end of the period.
    settings (Settings): The explicit settings supplying the evaluation date.

Raises:
    OrvaneError: If the schedule is empty or the contract terms are
        inconsistent.)";

// The four defaults in the signature are documentation; with_terms() applies them through its
// optional arguments. settings comes seventh here and ninth in the constructor, so positional
// calls cannot be carried from one to the other.
constexpr const char* WITH_TERMS_DOC =
    R"(with_terms(side, notional, spread, schedule, payment_convention, day_counter, settings, protection_start=None, settles_accrual=True, pays_at_default_time=True, rebates_accrual=True)
--

Build a contract quoting the terms __init__ defaults.

With only the seven positional arguments it builds exactly what the
constructor builds with settles_accrual and pays_at_default_time true.
settings stands before the defaulted terms because a Python signature cannot
put a required argument after an optional one.

Args:
    side (ProtectionSide): The side held.
    notional (float): The notional the premium and the claim refer to.
    spread (float): The running spread, as a fraction of the notional a year.
    schedule (Schedule): The premium schedule.
    payment_convention (BusinessDayConvention): The roll of payment dates on
        the schedule's calendar.
    day_counter (DayCounter): The accrual day count of the premium leg.
    settings (Settings): The explicit settings supplying the evaluation date.
    protection_start (Date | None): The first date a default triggers the
        contract; None takes the schedule's first date.
    settles_accrual (bool): Whether the premium accrued at default is paid.
    pays_at_default_time (bool): Whether protection is paid at the default
        date rather than at the end of the period.
    rebates_accrual (bool): Whether the seller rebates the coupon accrued
        before the trade.

Returns:
    CreditDefaultSwap: The contract, without an engine.

Raises:
    OrvaneError: On the same conditions as the constructor.)";

constexpr const char* SET_ENGINE_DOC = R"(set_engine($self, engine)
--

Attach a mid-point engine, discarding any cached valuation.

The engine values the contract against the evaluation date of its own
settings: sharing one Settings object between the contract and the engine is
the caller's duty, and nothing compares the two. The contract's own Settings
decides only when it has expired (0.0 from then on); an engine on another
Settings object moves the value with that object's evaluation date, with no
error raised.

Args:
    engine (MidPointCdsEngine): The engine to price with.)";

constexpr const char* SET_ISDA_ENGINE_DOC = R"(set_isda_engine($self, engine)
--

Attach an ISDA engine, discarding any cached valuation.

The engine values the contract against the evaluation date of its own
settings: sharing one Settings object between the contract and the engine is
the caller's duty, and nothing compares the two. The contract's own Settings
decides only when it has expired (0.0 from then on). Once the engine's
evaluation date is not its curves' reference date, the valuation raises
("yield term structure reference date ... should be evaluation date ...").

Args:
    engine (IsdaCdsEngine): The engine to price with.)";

constexpr const char* PRICE_DOC = R"(price($self, engine)
--

Attach a mid-point engine and return the value it gives.

The engine stays attached, also when the valuation fails. The engine values
the contract against the evaluation date of its own settings: sharing one
Settings object between the contract and the engine is the caller's duty,
and nothing compares the two. The contract's own Settings decides only when
it has expired (0.0 from then on).

Args:
    engine (MidPointCdsEngine): The engine to price with.

Returns:
    float: The net present value, as npv() returns it.

Raises:
    OrvaneError: On anything that makes the valuation fail.)";

constexpr const char* CALCULATE_DOC = R"(calculate($self)
--

Force the valuation. Idempotent.

Raises:
    OrvaneError: If no engine is attached, no evaluation date is set or the
        engine refuses the contract.)";

constexpr const char* IS_CALCULATED_DOC = R"(is_calculated($self)
--

Return whether the valuation is cached.

Returns:
    bool: True when the next accessor reads the cache.)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the net present value, valuing the contract if needed.

Returns:
    float: The value of the contract to its side.

Raises:
    OrvaneError: If no engine is attached, which the core reports as "null
        pricing engine", on anything else that makes the valuation fail, and
        when the engine provided no value.)";

constexpr const char* RESULTS_DOC = R"(results($self)
--

Return a frozen snapshot of the valuation, valuing the contract if needed.

Returns:
    Results: The NPV, error estimate, valuation date and real-valued
        additional results; a later change of the inputs leaves it as it is.

Raises:
    OrvaneError: On anything that makes the valuation fail.)";

constexpr const char* FAIR_SPREAD_DOC = R"(fair_spread($self)
--

Return the running spread that prices the contract at zero.

Returns:
    float: The fair running spread.

Raises:
    OrvaneError: If no engine is attached, and when the engine priced a
        worthless premium leg and so provided no fair spread.)";

// A fraction as well: a fair upfront of 0.02 on a notional of 10,000,000 is a payment of 200,000.
constexpr const char* FAIR_UPFRONT_DOC = R"(fair_upfront($self)
--

Return the upfront that prices the contract at zero.

Returns:
    float: The fair upfront, as a fraction of the notional.

Raises:
    OrvaneError: If no engine is attached, and when the engine provided no
        fair upfront.)";

constexpr const char* COUPON_LEG_NPV_DOC = R"(coupon_leg_npv($self)
--

Return the value of the premium leg.

Returns:
    float: The premium-leg value, signed for the contract's side.

Raises:
    OrvaneError: If no engine is attached, and when the engine provided no
        premium-leg value.)";

constexpr const char* DEFAULT_LEG_NPV_DOC = R"(default_leg_npv($self)
--

Return the value of the protection leg.

Returns:
    float: The protection-leg value, signed for the contract's side.

Raises:
    OrvaneError: If no engine is attached, and when the engine provided no
        protection-leg value.)";

constexpr const char* NOTIONAL_DOC = R"(notional($self)
--

Return the contract's notional as stored.

Returns:
    float: The notional.)";

constexpr const char* PROTECTION_END_DATE_DOC = R"(protection_end_date($self)
--

Return the final premium coupon's accrual end before payment adjustment.

Returns:
    Date: The last date of protection.

Raises:
    OrvaneError: If the premium leg has no final coupon.)";

constexpr const char* ACCRUAL_REBATE_AMOUNT_DOC = R"(accrual_rebate_amount($self)
--

Return the amount of the contract's accrual-rebate cash flow.

A contract traded in the past still carries the flow whenever the rebate flag
is set, so None means the flag was off, never a stale trade; such a flow keeps
its real accrued amount while no longer reaching the value, because it settled
on a past date.

Returns:
    float | None: The rebated accrual, or None when the contract has none.)";

constexpr const char* ACCRUAL_REBATE_DATE_DOC = R"(accrual_rebate_date($self)
--

Return the payment date of the accrual-rebate cash flow.

It is the cash-settlement date, on which an upfront also pays.

Returns:
    Date | None: The payment date, or None when the contract has no rebate.)";

// The parameter order is Python's own: target_npv leads here, while the core takes it fourth.
// implied_hazard_rate() does the reordering, so a change to this signature has to be followed
// there.
constexpr const char* IMPLIED_HAZARD_RATE_DOC =
    R"(implied_hazard_rate($self, target_npv, discount, day_counter, recovery_rate, accuracy, model)
--

Return the flat hazard rate at which the contract is worth target_npv.

The solve builds its own flat, quote-backed probability curve and its own
engine of the chosen model, against discount and the contract's own settings.
It neither uses nor changes the engine attached with set_engine, and leaves
the contract's cached valuation as it was.

Args:
    target_npv (float): The value to match.
    discount (YieldTermStructure): The discount curve.
    day_counter (DayCounter): The day count of the internal flat curve, not
        of the contract; under PricingModel.Isda both it and discount must
        count Act/365 (Fixed).
    recovery_rate (float): The recovery rate of the internal engine.
    accuracy (float): The accuracy of the solve.
    model (PricingModel): The engine the contract is valued with.

Returns:
    float: The implied flat hazard rate.

Raises:
    OrvaneError: On a malformed contract and when the solve does not
        converge; "valuation at hazard rate {rate} failed: {reason}" when
        the engine cannot value the contract at a rate the search tries,
        with the engine's own reason (a discount curve that ends before
        the contract, say); "CDS and discount curve must share settings"
        when discount follows another Settings object than the
        contract's, before any engine is built or any solve.)";

// Valuations read the curves, whose moving reference dates roll on their
// calendars: the shared guarded-date rule turns a roll past a calendar's
// known years into OrvaneError.
template <class F>
decltype(auto) valued(F&& f) {
    // decltype(auto) hands back exactly what the guarded call returns, so one helper serves npv(),
    // which gives a double, and calculate(), whose lambda gives nothing. Use it for a call that
    // may start a valuation; the plain getters below do without it.
    return guarded_date_call(std::forward<F>(f));
}

// The premium leg is rolled on the schedule's calendar; a date past its known
// years is refused as the schedule's own rolls are.
template <class F>
PyCreditDefaultSwap built(const PySchedule& schedule, F&& f) {
    // The schedule's retained calendar does the guarding, with "roll to" as the operation in its
    // message. The inner lambda ignores the calendar it is given because f already captured the
    // schedule; f runs before built() returns, so capturing by reference holds.
    return PyCreditDefaultSwap{schedule.retained_calendar().guarded("roll to", [&](const Calendar&) { return f(); })};
}

// Behind CreditDefaultSwap(...) in Python. It passes the two accrual and payment flags and leaves
// the other terms to CreditDefaultSwap::make; of the two builders, with_terms() is the one that
// takes protection_start and rebates_accrual.
PyCreditDefaultSwap cds_new(PyProtectionSide side, double notional, double spread, const PySchedule& schedule,
                            PyBusinessDayConvention payment_convention, const PyDayCounter& day_counter,
                            bool settles_accrual, bool pays_at_default_time, const PySettings& settings) {
    return built(schedule, [&] {
        return CreditDefaultSwap::make(static_cast<ProtectionSide>(side), notional, spread, schedule.schedule(),
                                       business_day_convention_to_inner(payment_convention), day_counter.inner,
                                       settles_accrual, pays_at_default_time, settings.inner);
    });
}

// Collects the optional terms in a CdsTerms before the guarded build. Opt tells an argument left
// out from one given, so a caller may name rebates_accrual=False alone and keep the other
// defaults.
PyCreditDefaultSwap with_terms(PyProtectionSide side, double notional, double spread, const PySchedule& schedule,
                               PyBusinessDayConvention payment_convention, const PyDayCounter& day_counter,
                               const PySettings& settings, Opt<std::optional<Date>> protection_start,
                               Opt<bool> settles_accrual, Opt<bool> pays_at_default_time, Opt<bool> rebates_accrual) {
    CdsTerms terms;
    // Two layers of optional: the outer one is empty when the argument was left out, the inner one
    // when None was passed. Either way no date is set here, and the contract then takes the
    // schedule's first date.
    if (protection_start) terms.protection_start = *protection_start;
    terms.settles_accrual = settles_accrual.value_or(true);
    terms.pays_at_default_time = pays_at_default_time.value_or(true);
    terms.rebates_accrual = rebates_accrual.value_or(true);
    return built(schedule, [&] {
        return CreditDefaultSwap::with_terms(static_cast<ProtectionSide>(side), notional, spread, schedule.schedule(),
                                             business_day_convention_to_inner(payment_convention), day_counter.inner,
                                             terms, settings.inner);
    });
}

void set_engine(PyCreditDefaultSwap& self, const PyMidPointCdsEngine& engine) {
    self.inner->set_pricing_engine(engine.inner);
}

// Uses the same core setter as set_engine(), so an ISDA engine replaces a mid-point one and the
// reverse.
void set_isda_engine(PyCreditDefaultSwap& self, const PyIsdaCdsEngine& engine) {
    self.inner->set_pricing_engine(engine.inner);
}

double price(PyCreditDefaultSwap& self, const PyMidPointCdsEngine& engine) {
    // Attached before the guarded part and never undone: if npv() throws, the new engine stays and
    // a later npv() call will use it again.
    self.inner->set_pricing_engine(engine.inner);
    return valued([&] { return self.inner->npv(); });
}

void calculate(PyCreditDefaultSwap& self) {
    valued([&] { self.inner->calculate(); });
}

bool is_calculated(const PyCreditDefaultSwap& self) { return self.inner->is_calculated(); }

double npv(PyCreditDefaultSwap& self) {
    return valued([&] { return self.inner->npv(); });
}

// Two steps in a fixed order: calculate() fills the stored results, then make_results() builds the
// Python object from them. Without the first step the snapshot could be empty or out of date; if
// it throws, no snapshot is made.
PyObject* results(PyCreditDefaultSwap& self) {
    valued([&] { self.inner->calculate(); });
    return make_results(self.inner->stored_results());
}

// A result the engine may not supply: the core call values the contract first, then throws if no
// fair spread was provided, so npv() can work on a contract where this fails.
double fair_spread(PyCreditDefaultSwap& self) {
    return valued([&] { return self.inner->fair_spread(); });
}

double fair_upfront(PyCreditDefaultSwap& self) {
    return valued([&] { return self.inner->fair_upfront(); });
}

// The leg values and fair quotes come out of the same valuation as npv(), so reading several in a
// row prices the contract once as long as nothing it observes changes.
double coupon_leg_npv(PyCreditDefaultSwap& self) {
    return valued([&] { return self.inner->coupon_leg_npv(); });
}

double default_leg_npv(PyCreditDefaultSwap& self) {
    return valued([&] { return self.inner->default_leg_npv(); });
}

double notional(const PyCreditDefaultSwap& self) { return self.inner->notional(); }

// Wraps the core date for Python. It is the accrual end, so a last period ending on a Saturday
// reports that Saturday even when the payment rolls to Monday.
PyDate protection_end_date(const PyCreditDefaultSwap& self) { return PyDate{self.inner->protection_end_date()}; }

std::optional<double> accrual_rebate_amount(const PyCreditDefaultSwap& self) {
    // The flow may be null: the test on it decides between an amount and None. The amount is read
    // from the flow itself, so a rebate of 0.0 is returned as 0.0 and not as None.
    if (const auto& flow = self.inner->accrual_rebate()) return flow->amount();
    return std::nullopt;
}

// Tests the same flow as accrual_rebate_amount(), so on one contract both give a value or both
// give None.
std::optional<PyDate> accrual_rebate_date(const PyCreditDefaultSwap& self) {
    if (const auto& flow = self.inner->accrual_rebate()) return PyDate{flow->date()};
    return std::nullopt;
}

// The contract is const because the search runs on its own curve and engine. It still goes through
// valued(), because the discount curve is read while the search tries its rates and the curve's
// dates may roll.
double implied_hazard_rate(const PyCreditDefaultSwap& self, double target_npv, CurveArg discount,
                           const PyDayCounter& day_counter, double recovery_rate, double accuracy,
                           PyPricingModel model) {
    return valued([&] {
        // The order changes from Python's to the core's: the target value moves behind the model.
        // It is followed by the recovery rate and the accuracy, three doubles in a row that the
        // compiler cannot tell apart.
        return self.inner->implied_hazard_rate(discount.handle, day_counter.inner, static_cast<PricingModel>(model),
                                               target_npv, recovery_rate, accuracy);
    });
}

}  // namespace cds_binding

// Registers the class. Borrow::Exclusive goes to the setters, price() and the calls that may have
// to value the contract, since those change the engine or the cache. implied_hazard_rate() goes
// without it, as do is_calculated() and the stored terms, because they leave the contract as it
// was.
PyTypeObject* PyCreditDefaultSwap::create_type() {
    namespace b = cds_binding;
    return ClassBuilder<PyCreditDefaultSwap>(b::CLASS_DOC)
        .init<&b::cds_new>()
        .static_method<&b::with_terms>(b::WITH_TERMS_DOC)
        .method<&b::set_engine, Borrow::Exclusive>(b::SET_ENGINE_DOC)
        .method<&b::set_isda_engine, Borrow::Exclusive>(b::SET_ISDA_ENGINE_DOC)
        .method<&b::price, Borrow::Exclusive>(b::PRICE_DOC)
        .method<&b::calculate, Borrow::Exclusive>(b::CALCULATE_DOC)
        .method<&b::is_calculated>(b::IS_CALCULATED_DOC)
        .method<&b::npv, Borrow::Exclusive>(b::NPV_DOC)
        .method<&b::results, Borrow::Exclusive>(b::RESULTS_DOC)
        .method<&b::fair_spread, Borrow::Exclusive>(b::FAIR_SPREAD_DOC)
        .method<&b::fair_upfront, Borrow::Exclusive>(b::FAIR_UPFRONT_DOC)
        .method<&b::coupon_leg_npv, Borrow::Exclusive>(b::COUPON_LEG_NPV_DOC)
        .method<&b::default_leg_npv, Borrow::Exclusive>(b::DEFAULT_LEG_NPV_DOC)
        .method<&b::notional>(b::NOTIONAL_DOC)
        .method<&b::protection_end_date>(b::PROTECTION_END_DATE_DOC)
        .method<&b::accrual_rebate_amount>(b::ACCRUAL_REBATE_AMOUNT_DOC)
        .method<&b::accrual_rebate_date>(b::ACCRUAL_REBATE_DATE_DOC)
        .method<&b::implied_hazard_rate>(b::IMPLIED_HAZARD_RATE_DOC)
        .create();
}

}  // namespace orvane::py
