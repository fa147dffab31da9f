/*
 * Turns Python arguments into the core helpers that fit a default curve to credit default swap
 * quotes, given as a running spread or as an upfront amount. The constructor functions convert
 * their arguments, gather optional terms through TermArgs and terms_of where they accept them, and
 * pass a lambda to built, which runs it with the guarded calendar and stores the result. Date and
 * implied-quote queries are registered once, on the shared base class. core_helpers serves the
 * curves: it unwraps a list of helper arguments. A helper has to be linked by a curve before
 * implied_quote can answer.
 */
#include "py/termstructures/default_probability_helper.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/termstructures/credit/cds_helper.hpp"
#include "py/instruments/credit_default_swap.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

// Moves each core pointer out of its argument wrapper and keeps the caller's order, so a given
// list can be unwrapped only once. An empty list gives an empty vector; rejecting it is left to
// the curve being built.
std::vector<std::shared_ptr<DefaultProbabilityHelper>> core_helpers(std::vector<CreditHelperArg>& helpers) {
    std::vector<std::shared_ptr<DefaultProbabilityHelper>> out;
    out.reserve(helpers.size());
    for (auto& h : helpers) out.push_back(std::move(h.helper));
    return out;
}

namespace default_probability_helper_binding {

// Starts with prose and not with a signature line, because this class has no constructor to
// describe. The docstrings of the two concrete helpers do begin with one.
constexpr const char* CLASS_DOC = R"(Shared base for every credit bootstrap helper.

A credit helper fits a default-probability curve rather than a yield curve,
so it is a separate hierarchy from RateHelper. It exposes the two dates by
which the bootstrap places a curve node, and the quote implied by the curve
it was last linked to. It has no constructor of its own.)";

constexpr const char* LATEST_DATE_DOC = R"(latest_date($self)
--

Return the latest date the helper needs curve data at.

Returns:
    Date: The latest date, equal to the pillar date.)";

constexpr const char* PILLAR_DATE_DOC = R"(pillar_date($self)
--

Return the date the curve node this helper sets sits at.

Returns:
    Date: The pillar date.)";

// The unit of the result depends on the helper: 0.01 from a spread helper is a running spread of
// one percent a year, while from an upfront helper it is one percent of the notional.
constexpr const char* IMPLIED_QUOTE_DOC = R"(implied_quote($self)
--

Return the quote implied by the linked, bootstrapped curve.

The helper answers off the curve that last linked it, as that curve's nodes
stand.

Returns:
    float: The implied running spread or upfront.

Raises:
    OrvaneError: If no curve has linked the helper yet, if its dates or its
        contract could not be built for the current evaluation date, or if
        the valuation fails; after the curve refused its bootstrap, that
        curve's refusal.)";

constexpr const char* SPREAD_CLASS_DOC =
    R"(SpreadCdsHelper(running_spread, tenor, settlement_days, calendar, frequency, payment_convention, rule, day_counter, recovery_rate, discount_curve, settings)
--

Bootstrap helper fitting a CDS quoted as a running spread.

The helper rebuilds its schedule and its contract off the evaluation date
held by settings, so it tracks that date rather than freezing a maturity at
construction. It retains the caller's quote, so a later set_value re-drives
the bootstrap, and it observes the discount curve. Construction is fallible:
under the three date-generation rules OldCDS, CDS and CDS2015 the maturity is
rolled by the CDS maturity convention, which raises OrvaneError on a tenor it
cannot roll, or on one it rolls to a contract that has already matured,
rather than building a schedule that ends on the wrong date.

The constructor builds the helper on the default CDS terms (the mid-point
model, accrual settled and rebated, protection paid at the default time);
with_terms() chooses them.

Args:
    running_spread (SimpleQuote): The quoted running spread, retained.
    tenor (Period): The quoted tenor.
    settlement_days (int): The days between the evaluation date and the
        contract's start.
    calendar (Calendar): The calendar the schedule rolls on.
    frequency (Frequency): The premium frequency.
    payment_convention (BusinessDayConvention): The roll of payment dates.
    rule (DateGeneration): The schedule's date-generation rule.
    day_counter (DayCounter): The day count the premium accrues on.
    recovery_rate (float): The recovery assumed on default.
    discount_curve (YieldTermStructure): The discount curve, observed.
    settings (Settings): The explicit settings supplying the evaluation date
        the schedule is rebuilt off.

Raises:
    OrvaneError: If settings carries no evaluation date, or the maturity
        convention refuses the tenor; "helper and discount curve must share
        settings" when discount_curve follows another Settings object than
        settings.)";

// The star makes the six arguments after it keyword-only. spread_with_terms has no such marker,
// just six Opt parameters after the eleven required ones. The defaults shown here restate what
// terms_of applies, so the two have to be changed together.
constexpr const char* WITH_TERMS_DOC =
    R"(with_terms(running_spread, tenor, settlement_days, calendar, frequency, payment_convention, rule, day_counter, recovery_rate, discount_curve, settings, *, model=PricingModel.Midpoint, settles_accrual=True, pays_at_default_time=True, start_date=None, last_period_day_counter=None, rebates_accrual=True)
--

Build a helper with explicit pricing and accrual conventions.)";

// Twelve required arguments precede the star and seven optional ones follow it.
// upfront_settlement_days=3 restates the fallback in upfront_new; the other defaults restate
// terms_of.
constexpr const char* UPFRONT_CLASS_DOC =
    R"(UpfrontCdsHelper(upfront, running_spread, tenor, settlement_days, calendar, frequency, payment_convention, rule, day_counter, recovery_rate, discount_curve, settings, *, upfront_settlement_days=3, model=PricingModel.Midpoint, settles_accrual=True, pays_at_default_time=True, start_date=None, last_period_day_counter=None, rebates_accrual=True)
--

Bootstrap helper fitting an upfront CDS quote with explicit model conventions.

The constructor retains the upfront quote, the discount curve and the
settings; like SpreadCdsHelper, the helper rebuilds its schedule and contract
off the evaluation date those settings carry.

Args:
    upfront (SimpleQuote): The quoted upfront, as a fraction of the
        notional, retained.
    running_spread (float): The fixed running coupon.
    tenor (Period): The quoted tenor.
    settlement_days (int): The days between the evaluation date and the
        contract's start.
    calendar (Calendar): The calendar the schedule rolls on.
    frequency (Frequency): The premium frequency.
    payment_convention (BusinessDayConvention): The roll of payment dates.
    rule (DateGeneration): The schedule's date-generation rule.
    day_counter (DayCounter): The day count the premium accrues on.
    recovery_rate (float): The recovery assumed on default.
    discount_curve (YieldTermStructure): The discount curve, observed.
    settings (Settings): The explicit settings supplying the evaluation date.
    upfront_settlement_days (int): The business days from the evaluation
        date to the upfront payment.
    model (PricingModel): The engine the helper prices its contract with;
        the default is PricingModel.Midpoint.
    settles_accrual (bool): Whether the contract pays accrued premium on
        default.
    pays_at_default_time (bool): Whether protection pays at the default time
        rather than at period end.
    start_date (Date | None): An explicit protection start instead of the
        one derived from the evaluation date.
    last_period_day_counter (DayCounter | None): The day counter of the last
        premium period.
    rebates_accrual (bool): Whether the contract rebates the accrued premium
        at trade.

Raises:
    OrvaneError: If settings carries no evaluation date, or the maturity
        convention refuses the tenor; "helper and discount curve must share
        settings" when discount_curve follows another Settings object than
        settings.)";

// Pricing off the linked curve may roll dates: a fatal stop there becomes
// OrvaneError.
double implied_quote(const PyDefaultProbabilityHelper& self) {
    return guarded_date_call([&] { return self.inner->implied_quote(); });
}
// This date and the pillar date are read from the helper at call time and not stored in the
// wrapper. A value kept by the caller can therefore go stale when the evaluation date moves.
PyDate latest_date(const PyDefaultProbabilityHelper& self) { return PyDate{self.inner->latest_date()}; }
PyDate pillar_date(const PyDefaultProbabilityHelper& self) { return PyDate{self.inner->pillar_date()}; }

// The keyword-only terms shared by with_terms and UpfrontCdsHelper.
struct TermArgs {
    // The fields are filled by position from the braced lists in spread_with_terms and
    // upfront_new, so their order matters. settles_accrual and pays_at_default_time are neighbours
    // of the same type: exchanging them in one place would still compile and would swap their
    // effects.
    Opt<PyPricingModel> model;
    Opt<bool> settles_accrual;
    Opt<bool> pays_at_default_time;
    // The outer layer is empty when the argument was left out, the inner one when None was passed.
    // last_period_day_counter is built the same way.
    Opt<std::optional<Date>> start_date;
    Opt<std::optional<Ref<PyDayCounter>>> last_period_day_counter;
    Opt<bool> rebates_accrual;
};

// Holds the keyword defaults for both helper kinds. For example, settles_accrual=False and
// start_date=None with nothing else given yields Midpoint, False for settles_accrual, True for
// pays_at_default_time and rebates_accrual, and no start date. The explicit False survives because
// value_or looks at presence and not at truth.
CdsHelperTerms terms_of(const TermArgs& a) {
    CdsHelperTerms terms;
    // The model is cast by number, whereas the other enums here go through conversion functions.
    // PyPricingModel and PricingModel therefore have to keep equal values for equal models, or a
    // helper would silently price with the wrong one.
    terms.model = static_cast<PricingModel>(a.model.value_or(PyPricingModel::Midpoint));
    terms.settles_accrual = a.settles_accrual.value_or(true);
    terms.pays_at_default_time = a.pays_at_default_time.value_or(true);
    // Copies the inner optional whole: None clears the start date, and an omitted argument leaves
    // whatever CdsHelperTerms starts with.
    if (a.start_date) terms.start_date = *a.start_date;
    // Both layers have to be filled before the wrapper can be dereferenced. Unlike start_date,
    // None is not copied over: it leaves the field as CdsHelperTerms sets it, just as an omitted
    // argument does.
    if (a.last_period_day_counter && *a.last_period_day_counter)
        terms.last_period_day_counter = (**a.last_period_day_counter)->inner;
    terms.rebates_accrual = a.rebates_accrual.value_or(true);
    return terms;
}

// The helpers roll their schedules on the calendar, now and at every later
// evaluation date: they keep it behind its year check, and a stop outside
// its years or 1901-2199 becomes OrvaneError.
template <class P, class F>
P built(const PyCalendar& calendar, F&& f) {
    // P needs a default constructor and an inner that accepts the result of f. If building the
    // core helper throws, this empty wrapper is discarded and no half-built helper is returned.
    P out;
    // f is good for one run only: the lambdas passed in move the quote and curve handles out of
    // their captured parameters, so a second run would hand on moved-from handles. Capturing by
    // reference is enough because the result is stored before this function returns.
    out.inner = calendar.guarded("roll to", std::forward<F>(f));
    return out;
}

// Passes no terms to the core and does not go through terms_of, so a default changed there would
// affect with_terms but not this constructor.
PySpreadCdsHelper spread_new(QuoteArg running_spread, const PyPeriod& tenor, std::int32_t settlement_days,
                             const PyCalendar& calendar, PyFrequency frequency,
                             PyBusinessDayConvention payment_convention, PyDateGeneration rule,
                             const PyDayCounter& day_counter, double recovery_rate, CurveArg discount_curve,
                             const PySettings& settings) {
    return built<PySpreadCdsHelper>(calendar, [&](const Calendar& cal) {
        // The helper has to be given cal, the calendar supplied by guarded, for its later rolls to
        // stay behind the year check. recovery_rate goes before day_counter in the core call, the
        // reverse of the Python order.
        return SpreadCdsHelper::make(std::move(running_spread.handle), tenor.inner, settlement_days, cal,
                                     frequency_to_inner(frequency),
                                     business_day_convention_to_inner(payment_convention),
                                     date_generation_to_inner(rule), recovery_rate, day_counter.inner,
                                     std::move(discount_curve.handle), settings.inner);
    });
}

// Takes the eleven arguments of spread_new followed by the six keyword terms. Even with all six
// left out, it passes the core a complete CdsHelperTerms with the defaults of terms_of.
PySpreadCdsHelper spread_with_terms(QuoteArg running_spread, const PyPeriod& tenor, std::int32_t settlement_days,
                                    const PyCalendar& calendar, PyFrequency frequency,
                                    PyBusinessDayConvention payment_convention, PyDateGeneration rule,
                                    const PyDayCounter& day_counter, double recovery_rate, CurveArg discount_curve,
                                    const PySettings& settings, Opt<PyPricingModel> model,
                                    Opt<bool> settles_accrual, Opt<bool> pays_at_default_time,
                                    Opt<std::optional<Date>> start_date,
                                    Opt<std::optional<Ref<PyDayCounter>>> last_period_day_counter,
                                    Opt<bool> rebates_accrual) {
    // terms is a local built before the lambda, which captures it by reference, so it lives until
    // built has finished. The optional parameters are moved from here and are not read again.
    const CdsHelperTerms terms = terms_of({std::move(model), std::move(settles_accrual),
                                           std::move(pays_at_default_time), std::move(start_date),
                                           std::move(last_period_day_counter), std::move(rebates_accrual)});
    return built<PySpreadCdsHelper>(calendar, [&](const Calendar& cal) {
        // The terms follow the settings in this call, at the end of the list; the upfront helper's
        // with_terms expects them earlier.
        return SpreadCdsHelper::with_terms(std::move(running_spread.handle), tenor.inner, settlement_days, cal,
                                           frequency_to_inner(frequency),
                                           business_day_convention_to_inner(payment_convention),
                                           date_generation_to_inner(rule), recovery_rate, day_counter.inner,
                                           std::move(discount_curve.handle), settings.inner, terms);
    });
}

// The roles of the two prices differ from the spread helper: the upfront is the live quote and
// running_spread is a plain number fixed at construction. One constructor covers both the default
// and the explicit terms, since it goes through with_terms in either case.
PyUpfrontCdsHelper upfront_new(QuoteArg upfront, double running_spread, const PyPeriod& tenor,
                               std::int32_t settlement_days, const PyCalendar& calendar, PyFrequency frequency,
                               PyBusinessDayConvention payment_convention, PyDateGeneration rule,
                               const PyDayCounter& day_counter, double recovery_rate, CurveArg discount_curve,
                               const PySettings& settings, Opt<std::uint32_t> upfront_settlement_days,
                               Opt<PyPricingModel> model, Opt<bool> settles_accrual,
                               Opt<bool> pays_at_default_time, Opt<std::optional<Date>> start_date,
                               Opt<std::optional<Ref<PyDayCounter>>> last_period_day_counter,
                               Opt<bool> rebates_accrual) {
    // upfront_settlement_days is not gathered here; it is a separate argument of the core call and
    // gets its default there.
    const CdsHelperTerms terms = terms_of({std::move(model), std::move(settles_accrual),
                                           std::move(pays_at_default_time), std::move(start_date),
                                           std::move(last_period_day_counter), std::move(rebates_accrual)});
    return built<PyUpfrontCdsHelper>(calendar, [&](const Calendar& cal) {
        // recovery_rate and running_spread are neighbouring doubles in this call, though they
        // stand far apart in Python. Exchanging 0.4 and 0.01 would compile and fit a recovery of
        // 1% with a coupon of 40%. An omitted upfront_settlement_days becomes 3, while an explicit
        // 0 stays 0.
        return UpfrontCdsHelper::with_terms(std::move(upfront.handle), tenor.inner, settlement_days, cal,
                                            frequency_to_inner(frequency),
                                            business_day_convention_to_inner(payment_convention),
                                            date_generation_to_inner(rule), recovery_rate, running_spread,
                                            day_counter.inner, std::move(discount_curve.handle), terms,
                                            upfront_settlement_days.value_or(3), settings.inner);
    });
}

}  // namespace default_probability_helper_binding

// No init is registered, so this class serves only as a base. It has to be marked subclassable,
// because CPython refuses to derive from a type that does not allow it.
PyTypeObject* PyDefaultProbabilityHelper::create_type() {
    namespace b = default_probability_helper_binding;
    return ClassBuilder<PyDefaultProbabilityHelper>(b::CLASS_DOC)
        .subclassable()
        .method<&b::latest_date>(b::LATEST_DATE_DOC)
        .method<&b::pillar_date>(b::PILLAR_DATE_DOC)
        .method<&b::implied_quote>(b::IMPLIED_QUOTE_DOC)
        .create();
}

// Adds only the two ways to build the helper and no queries of its own. with_terms is a static
// method and receives no class, so its result is a plain SpreadCdsHelper even when called through
// a subclass.
PyTypeObject* PySpreadCdsHelper::create_type() {
    namespace b = default_probability_helper_binding;
    return ClassBuilder<PySpreadCdsHelper>(b::SPREAD_CLASS_DOC)
        .init<&b::spread_new>()
        .static_method<&b::spread_with_terms>(b::WITH_TERMS_DOC)
        .create();
}

// Needs no with_terms beside the constructor, because the constructor already accepts the keyword
// terms.
PyTypeObject* PyUpfrontCdsHelper::create_type() {
    namespace b = default_probability_helper_binding;
    return ClassBuilder<PyUpfrontCdsHelper>(b::UPFRONT_CLASS_DOC)
        .init<&b::upfront_new>()
        .create();
}

}  // namespace orvane::py
