/*
 * Builds three kinds of curve-fitting helpers for Python: a par swap against an IBOR index, an
 * overnight-indexed swap and a fixed-rate bond. The three constructor functions follow the same
 * path: turn the Python arguments into core types, build the core helper, and store it in the
 * wrapper's inner pointer. Quotes and discount curves travel as handles rather than as plain
 * values, which is how a later set_value can still reach the helper. Failures in date or schedule
 * arithmetic are caught around the core call, while checks on single arguments are made before it.
 */
#include "py/termstructures/swap_rate_helper.hpp"

#include <memory>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/instruments/bonds/bond_price_type.hpp"
#include "core/termstructures/yield/bond_helper.hpp"
#include "core/termstructures/yield/ois_rate_helper.hpp"
#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "core/time/calendars/null_calendar.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/indexes/overnight_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/time/schedule.hpp"

namespace orvane::py {

namespace swap_rate_helper_binding {

// The order of the names here has to match the parameters of swap_new, and the defaults shown have
// to match what it does with an omitted argument.
constexpr const char* SWAP_DOC =
    R"(SwapRateHelper(quote, tenor, calendar, fixed_frequency, fixed_convention, fixed_day_count, ibor_index, discount=None, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

A helper fitting a par swap rate against an IBOR index.

The swap starts spot, with no spread on the floating leg and no forward
start; its dates follow the evaluation date of the index's Settings. An
exogenous discount curve and a custom pillar are optional.

Args:
    quote (SimpleQuote): The par swap rate; a later set_value re-drives
        every curve built on the helper.
    tenor (Period): The swap's length.
    calendar (Calendar): The calendar of the swap's schedules.
    fixed_frequency (Frequency): The fixed leg's frequency.
    fixed_convention (BusinessDayConvention): The fixed leg's roll.
    fixed_day_count (DayCounter): The fixed leg's day count.
    ibor_index (IborIndex): The floating leg's index.
    discount (YieldTermStructure | None): An exogenous discount curve; None
        discounts off the curve being bootstrapped.
    pillar (Pillar): Where the curve node sits (default LastRelevantDate).
    custom_pillar_date (Date | None): The node date, with Pillar.CustomDate
        only.

Raises:
    OrvaneError: "swap tenor must be positive" for a tenor length below 1
        (checked first), a pillar pair that does not match, "invalid swap
        helper schedule" when the schedule or a date roll cannot be built,
        "helper and discount curve must share settings" when discount
        follows another Settings object than ibor_index, or the core's error
        for the swap.)";

// An omitted discount or custom_pillar_date and an explicit None are different states in the
// parameter types, the outer Opt and the inner optional, but both end up meaning that nothing was
// given.
PySwapRateHelper swap_new(QuoteArg quote, const PyPeriod& tenor, const PyCalendar& calendar,
                          PyFrequency fixed_frequency, PyBusinessDayConvention fixed_convention,
                          const PyDayCounter& fixed_day_count, const PyIborIndex& ibor_index,
                          Opt<std::optional<CurveArg>> discount, Opt<PyPillar> pillar,
                          Opt<std::optional<Date>> custom_pillar_date) {
    // Tests the count alone, whatever the unit, so zero months is refused just like minus two
    // years. It stands before the pillar check, so a call with both mistakes reports the tenor.
    if (tenor.inner.length() < 1) throw_plain_error("swap tenor must be positive");
    // Settles the pillar and its custom date as a pair, so a mismatch is reported before the core
    // helper is built.
    const PillarChoice p = with_custom(pillar, custom_pillar_date.or_none());
    std::optional<Handle<YieldTermStructure>> exogenous;
    // Both levels must be tested before the handle is reached: the first for an argument that was
    // passed, the second for one that is not None. The handle can be moved out because discount is
    // this function's own parameter and is not read again.
    if (discount && *discount) exogenous = std::move((*discount)->handle);
    // Declared outside the try block because it is wrapped after it. throw_plain_error must leave
    // by throwing, otherwise a null helper would be stored in the wrapper.
    std::shared_ptr<SwapRateHelper> helper;
    try {
        // The empty quote handle and the zero-day period stand for the floating spread and the
        // forward start, neither of which Python can set. Only FatalError is translated below;
        // other exceptions from this call keep their own message on the way to Python.
        helper = SwapRateHelper::try_with_details(
            std::move(quote.handle), Period(tenor.inner.length(), tenor.inner.unit()), calendar.guarded_calendar(),
            frequency_to_inner(fixed_frequency), business_day_convention_to_inner(fixed_convention),
            fixed_day_count.inner, ibor_index.inner, Handle<Quote>::empty(), Period(0, TimeUnit::Days),
            std::move(exogenous), p.pillar, p.custom_date);
    } catch (const FatalError&) {
        // a schedule or date precondition stopped the build: whatever it made is gone with the stack
        throw_plain_error("invalid swap helper schedule");
    }
    PySwapRateHelper h;
    h.inner = std::move(helper);
    return h;
}

// The defaults for averaging_method and overnight_spread are applied in ois_new, and the one for
// pillar by way of with_custom, so a change to the signature text needs the matching change there.
constexpr const char* OIS_DOC =
    R"(OISRateHelper(settlement_days, tenor, quote, overnight_index, payment_lag, payment_convention, payment_frequency, forward_start, settings, discounting_curve=None, overnight_spread=None, pillar=Pillar.LastRelevantDate, averaging_method=RateAveraging.Compound, custom_pillar_date=None)
--

A helper fitting an overnight-indexed swap rate.

The swap starts spot (settlement_days after the evaluation date, plus
forward_start) and floats off an overnight index. The required arguments
come first so that settings can sit among them; the optional ones trail with
defaults. discounting_curve=None discounts off the curve being bootstrapped,
and overnight_spread=None is an empty, zero spread. The further core options
(telescopic value dates, lookback, lockout, observation shift, per-leg
calendars) are not exposed and keep the core's defaults.

Args:
    settlement_days (int): Days from the evaluation date to the start;
        non-negative, fitting in 32 bits.
    tenor (Period): The swap's length.
    quote (SimpleQuote): The OIS rate; a later set_value re-drives the
        bootstrap.
    overnight_index (OvernightIndex): The index the floating leg averages or
        compounds (Estr, Eonia, Sofr or any OvernightIndex).
    payment_lag (int): Days between accrual end and payment; not negative.
    payment_convention (BusinessDayConvention): The roll of the payments.
    payment_frequency (Frequency): The payment frequency of both legs.
    forward_start (Period): How long after spot the swap starts.
    settings (Settings): The overnight_index's own Settings object: its
        evaluation date places the swap and its history holds the fixings
        the quote's swap reads.
    discounting_curve (YieldTermStructure | None): An exogenous discount
        curve.
    overnight_spread (SimpleQuote | None): A spread on the overnight leg;
        a later set_value re-drives the bootstrap.
    pillar (Pillar): Where the curve node sits (default LastRelevantDate).
    averaging_method (RateAveraging): Compound (default) or Simple.
    custom_pillar_date (Date | None): The node date, with Pillar.CustomDate
        only.

Raises:
    OrvaneError: For a negative payment lag, a pillar pair that does not
        match, "helper and index must share settings" when overnight_index
        was built on another Settings object, "helper and discount curve
        must share settings" when discounting_curve follows another Settings
        object, or the core's error for the swap.)";

// settlement_days is unsigned in the signature itself, whereas payment_lag is taken signed so that
// a negative value can be refused here with a message of its own.
PyOISRateHelper ois_new(std::uint32_t settlement_days, const PyPeriod& tenor, QuoteArg quote,
                        const PyOvernightIndex& overnight_index, std::int32_t payment_lag,
                        PyBusinessDayConvention payment_convention, PyFrequency payment_frequency,
                        const PyPeriod& forward_start, const PySettings& settings,
                        Opt<std::optional<CurveArg>> discounting_curve, Opt<OptionalQuoteArg> overnight_spread,
                        Opt<PyPillar> pillar, Opt<PyRateAveraging> averaging_method,
                        Opt<std::optional<Date>> custom_pillar_date) {
    // the core counts the lag in unsigned days: a negative one would wrap into a huge lag
    if (payment_lag < 0) throw_plain_error("payment lag must not be negative");
    // Left empty when discounting_curve is omitted or None, in which case the swap is discounted
    // off the curve being bootstrapped.
    std::optional<Handle<YieldTermStructure>> exogenous;
    if (discounting_curve && *discounting_curve) exogenous = std::move((*discounting_curve)->handle);
    // An omitted spread becomes an empty handle, not a quote of zero that somebody could later
    // set. A passed one is moved out of the argument, which is not used again.
    Handle<Quote> spread = overnight_spread ? std::move(overnight_spread->handle) : Handle<Quote>::empty();
    const PillarChoice p = with_custom(pillar, custom_pillar_date.or_none());
    // The lambda moves the quote, curve and spread handles into the core call, so it can do its
    // work only once; a second run would pass on emptied handles. The cast of payment_lag keeps
    // its value because negatives were refused above: 2 stays 2, while -1 would have become
    // 4294967295. The settings go in last and must be the same object the overnight index was
    // built on.
    std::shared_ptr<OISRateHelper> helper = guarded_date_call([&] {
        return OISRateHelper::try_new(
            settlement_days, Period(tenor.inner.length(), tenor.inner.unit()), std::move(quote.handle),
            overnight_index.inner, std::move(exogenous), static_cast<std::uint32_t>(payment_lag),
            business_day_convention_to_inner(payment_convention), frequency_to_inner(payment_frequency),
            Period(forward_start.inner.length(), forward_start.inner.unit()), std::move(spread), p.pillar,
            p.custom_date, rate_averaging_to_inner(averaging_method.value_or(PyRateAveraging::Compound)),
            settings.inner);
    });
    PyOISRateHelper h;
    h.inner = std::move(helper);
    return h;
}

// face_amount and redemption work on different scales: the first is an amount, the second a figure
// per 100 of it. A bond with face 1000 and redemption 100 therefore repays 1000, and redemption
// 101 repays 1010.
constexpr const char* BOND_DOC =
    R"(FixedRateBondHelper(price, settlement_days, face_amount, schedule, coupons, day_counter, payment_convention, redemption, price_type, settings, issue_date=None)
--

A helper fitting the quoted price of a fixed-coupon bond it builds itself.

Unlike the schedule-derived helpers it is a fixed-date helper: its bond and
dates are built once and do not shift when the evaluation date moves. Its
pillar is the bond's last cash-flow date, which rolls past the maturity
whenever the final payment is date-adjusted, so read pillar_date() rather
than assume the maturity. Payments roll on the schedule's calendar; there is
no ex-coupon period.

Args:
    price (SimpleQuote): The bond's quoted price, clean or dirty per
        price_type; a later set_value re-drives the bootstrap.
    settlement_days (int): Days from the evaluation date to settlement;
        non-negative, fitting in 32 bits.
    face_amount (float): The notional the coupons accrue on.
    schedule (Schedule): The coupon schedule (copied); its calendar also
        rolls the payment dates.
    coupons (Sequence[float]): One rate per period, or a single rate for
        every period.
    day_counter (DayCounter): The coupons' day count.
    payment_convention (BusinessDayConvention): The roll of the payments.
    redemption (float): The redemption amount per 100 of face.
    price_type (BondPriceType): Whether price is a clean or a dirty quote.
    settings (Settings): The evaluation date the bond settles from.
    issue_date (Date | None): The issue date, if any.

Raises:
    OrvaneError: If the bond cannot be built, or no evaluation date is set
        (the helper resolves the bond's next cash flow from it).)";

// Takes its arguments in the order Python shows them, which is not the order of the core call:
// issue_date comes last here but ahead of the amounts there.
PyFixedRateBondHelper bond_new(QuoteArg price, std::uint32_t settlement_days, double face_amount,
                               const PySchedule& schedule, std::vector<double> coupons,
                               const PyDayCounter& day_counter, PyBusinessDayConvention payment_convention,
                               double redemption, PyBondPriceType price_type, const PySettings& settings,
                               Opt<std::optional<Date>> issue_date) {
    // The core call gets this local schedule instead of reaching into the Python object. The line
    // stands outside the guarded call, so an error raised while reading the schedule does not pass
    // through guarded_date_call.
    const Schedule copy = schedule.inner();
    std::shared_ptr<BondHelper> helper = guarded_date_call([&] {
        // face_amount and redemption are neighbouring doubles, so swapping them would compile
        // without a word. The two nullopt values, the null calendar, Unadjusted and false fill
        // core options that Python does not offer. The price type is cast by number rather than
        // mapped by name, so PyBondPriceType must keep the same values as the core enum. Omitting
        // issue_date has the same effect as passing None.
        return FixedRateBondHelper::make(std::move(price.handle), settlement_days, copy, coupons, day_counter.inner,
                                         business_day_convention_to_inner(payment_convention),
                                         issue_date.value_or(std::nullopt), face_amount, redemption, std::nullopt,
                                         std::nullopt, NullCalendar::make(), BusinessDayConvention::Unadjusted, false,
                                         static_cast<BondPriceType>(price_type), settings.inner);
    });
    // Reached only when the build succeeded, so a failed build leaves no wrapper behind.
    PyFixedRateBondHelper h;
    h.inner = std::move(helper);
    return h;
}

}  // namespace swap_rate_helper_binding

PyTypeObject* PySwapRateHelper::create_type() {
    namespace b = swap_rate_helper_binding;
    // Binds a constructor and nothing more, so changing a helper's terms from Python means
    // building a new one; the same holds for the two classes below.
    return ClassBuilder<PySwapRateHelper>(b::SWAP_DOC).init<&b::swap_new>().create();
}

PyTypeObject* PyOISRateHelper::create_type() {
    namespace b = swap_rate_helper_binding;
    return ClassBuilder<PyOISRateHelper>(b::OIS_DOC).init<&b::ois_new>().create();
}

PyTypeObject* PyFixedRateBondHelper::create_type() {
    namespace b = swap_rate_helper_binding;
    // The constructor reads its arguments in the order of bond_new's parameters, so reordering
    // those changes what positional Python calls mean.
    return ClassBuilder<PyFixedRateBondHelper>(b::BOND_DOC).init<&b::bond_new>().create();
}

}  // namespace orvane::py
