/*
 * Binds the inflation swap helpers from which inflation curves are bootstrapped, together with
 * their two base classes. A constructor first settles the pillar choice, then builds the core
 * helper inside guarded_date_call and stores it in the base's inner pointer. The methods
 * registered on the bases, pillar_date and latest_date, read that pointer, so it must be set
 * before an object reaches Python. The zero-coupon helper also keeps a typed pointer for its
 * observation date. The core_helpers overloads turn lists of Python helpers into the core pointers
 * a curve takes.
 */
#include "py/termstructures/inflation_helpers.hpp"

#include <optional>
#include <utility>

#include "py/indexes/inflation_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/termstructures/rate_helper.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace inflation_helpers_binding {

// One body for both helper families. It comes before the core_helpers overloads because they call
// it, and the namespace is closed in between so that the overloads sit directly in orvane::py.
template <class PyHelper>
auto inner_helpers(const std::vector<Ref<PyHelper>>& helpers) {
    // decltype reads the declared type of inner, a shared pointer to the family's core helper. It
    // must match the overload's return type exactly, as vectors of different element types do not
    // convert into each other.
    std::vector<decltype(PyHelper::inner)> out;
    out.reserve(helpers.size());
    // Copying the shared pointer makes the result a co-owner, so the core helpers outlive the
    // Python list. Order and duplicates are kept, and an empty list gives an empty vector; judging
    // these is left to the caller.
    for (const auto& h : helpers) out.push_back(h->inner);
    return out;
}

}  // namespace inflation_helpers_binding

// The overload is chosen by the Python base type in the list, so a zero-coupon list cannot end up
// as year-on-year helpers.
std::vector<std::shared_ptr<ZeroInflationHelper>> core_helpers(const std::vector<Ref<PyZeroInflationHelper>>& helpers) {
    return inflation_helpers_binding::inner_helpers(helpers);
}

std::vector<std::shared_ptr<YoYInflationHelper>> core_helpers(const std::vector<Ref<PyYoYInflationHelper>>& helpers) {
    return inflation_helpers_binding::inner_helpers(helpers);
}

namespace inflation_helpers_binding {

// This text has no signature line, in keeping with base_type, which registers no constructor.
constexpr const char* ZERO_BASE_DOC = R"(The shared base of every zero-coupon inflation bootstrap helper.

It exposes the two dates by which a bootstrap places a curve node. It has no
constructor of its own: PiecewiseZeroInflationCurve takes lists of its
subclasses.)";

constexpr const char* YOY_BASE_DOC = R"(The shared base of every year-on-year inflation bootstrap helper.

It exposes the two dates by which a bootstrap places a curve node. It has no
constructor of its own: PiecewiseYoYInflationCurve takes lists of its
subclasses.)";

// Shared by both bases, so the wording has to hold for zero-coupon and year-on-year helpers alike.
constexpr const char* PILLAR_DATE_DOC = R"(pillar_date($self)
--

Return the date of the curve node the helper fits.

Returns:
    Date: The pillar date, or the latest date when no pillar is set.)";

constexpr const char* LATEST_DATE_DOC = R"(latest_date($self)
--

Return the latest date the helper needs curve data at.

Returns:
    Date: The latest date, or the pillar date when none is set.)";

// For a monthly index, a maturity of 15 August 2030 and a lag of three months, the observation
// falls on 15 May 2030. Flat puts the node on 1 May 2030. Linear also needs the following period,
// so its latest date is 1 June 2030.
constexpr const char* ZERO_COUPON_DOC =
    R"(ZeroCouponInflationSwapHelper(quote, swap_obs_lag, maturity, calendar, payment_convention, day_counter, index, observation_interpolation, settings, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

A quoted zero-coupon inflation swap rate as a bootstrap helper.

The helper prices a unit-notional, zero-strike swap of its own from the
evaluation date to the maturity and reports its fair rate as the implied
quote; it rebuilds that swap when the evaluation date changes. It prices
through a copy of the index linked to a handle of its own, so the caller's
index need not be linked and is never relinked. Under Flat interpolation the
node sits on the first day of the period of maturity less the lag, whatever
the pillar; under Linear the latest date is the first day of the next
period and the pillar follows the choice.

Args:
    quote (SimpleQuote): The quoted zero-coupon swap rate; later set_value
        calls re-drive every curve built on the helper.
    swap_obs_lag (Period): How far back the maturity fixing is observed.
    maturity (Date): The swap maturity.
    calendar (Calendar): The calendar the payment date rolls on.
    payment_convention (BusinessDayConvention): The payment roll.
    day_counter (DayCounter): The day count of the fixed amount.
    index (ZeroInflationIndex): The index observed.
    observation_interpolation (CpiInterpolationType): Flat or Linear.
    settings (Settings): The evaluation date the swap starts on; it must be
        the very object index was built on, whose stored fixings the swap
        reads.
    pillar (Pillar): Where the node sits under Linear (default
        LastRelevantDate).
    custom_pillar_date (Date | None): The node date, with Pillar.CustomDate
        only.

Raises:
    OrvaneError: If index was built on another Settings object ("helper and
        index must share settings"), no evaluation date is set, the pillar
        pair does not match, the observation lag is too short for the
        index's availability lag, or a custom pillar lies outside the
        helper's dates.)";

// Unlike the zero-coupon helper, this one needs a discount curve: its swap pays every year, so the
// fair rate depends on how the payments are weighted against each other. A five-year maturity
// gives five yearly periods on each leg.
constexpr const char* YEAR_ON_YEAR_DOC =
    R"(YearOnYearInflationSwapHelper(quote, swap_obs_lag, maturity, calendar, payment_convention, day_counter, index, interpolation, nominal_term_structure, settings, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

A quoted year-on-year inflation swap rate as a bootstrap helper.

The helper prices a unit-notional, zero-strike year-on-year swap of its own
on an annual schedule from the evaluation date to the maturity, discounted
on the nominal curve, and reports its fair rate as the implied quote; it
rebuilds that swap when the evaluation date changes. It prices through a
copy of the index linked to a handle of its own, so the caller's index need
not be linked and is never relinked.

Args:
    quote (SimpleQuote): The quoted year-on-year swap rate.
    swap_obs_lag (Period): How far back each coupon's fixing is observed.
    maturity (Date): The swap maturity.
    calendar (Calendar): The calendar the payment dates roll on.
    payment_convention (BusinessDayConvention): The payment roll.
    day_counter (DayCounter): The day count both legs accrue on.
    index (YoYInflationIndex): The index observed.
    interpolation (CpiInterpolationType): Flat or Linear.
    nominal_term_structure (YieldTermStructure): The discount curve.
    settings (Settings): The evaluation date the swap starts on; it must be
        the very object index was built on, whose stored fixings the swap
        reads.
    pillar (Pillar): Where the node sits under Linear (default
        LastRelevantDate).
    custom_pillar_date (Date | None): The node date, with Pillar.CustomDate
        only.

Raises:
    OrvaneError: If index was built on another Settings object ("helper and
        index must share settings"), nominal_term_structure follows another
        ("helper and nominal curve must share settings"), no evaluation date
        is set, the pillar pair does not match, the observation lag is too
        short for the index's availability lag, a custom pillar lies outside
        the helper's dates, or the swap's legs cannot be built.)";

// With a maturity of 15 August 2030 and a three-month lag this returns 15 May 2030, while a Flat
// helper on a monthly index has its pillar on 1 May 2030.
constexpr const char* INFLATION_FIXING_DATE_DOC = R"(inflation_fixing_date($self)
--

Return the observation date of the helper's swap: the maturity less the lag.

It is not moved to the first day of its inflation period, so it differs
from pillar_date().

Returns:
    Date: The observation date.

Raises:
    OrvaneError: If the helper's swap could not be built for the current
        evaluation date.)";

using OptPillar = Opt<PyPillar>;
using OptCustomDate = Opt<std::optional<Date>>;

// or_none() folds an omitted date and an explicit None into one empty optional. The pillar and the
// date travel on as a pair because a custom date has meaning only with Pillar.CustomDate.
PillarChoice pillar_of(const OptPillar& pillar, const OptCustomDate& custom) {
    return with_custom(pillar, custom.or_none());
}

// A template because the two bases share no Python-side parent here. It dereferences inner without
// a test, so it relies on the constructors below having filled it.
template <class S>
Date pillar_date(const S& self) {
    return self.inner->pillar_date();
}
template <class S>
Date latest_date(const S& self) {
    return self.inner->latest_date();
}

// The two bases differ only in their core helper type.
template <class Base>
PyTypeObject* base_type(const char* doc) {
    // subclassable() is required because CPython refuses to derive from a type that lacks the
    // base-type flag, and the concrete helpers derive from these. The word template before method
    // is needed since the builder's type depends on Base. Leaving out init keeps the bases without
    // a constructor.
    return ClassBuilder<Base>(doc)
        .subclassable()
        .template method<&pillar_date<Base>>(PILLAR_DATE_DOC)
        .template method<&latest_date<Base>>(LATEST_DATE_DOC)
        .create();
}

// The helpers step dates (lag, periods, the swap's schedule and payment
// rolls): a stop outside 1901-2199 or a calendar's years becomes OrvaneError.
PyZeroCouponInflationSwapHelper zero_coupon_new(QuoteArg quote, const PyPeriod& swap_obs_lag, Date maturity,
                                                const PyCalendar& calendar, PyBusinessDayConvention payment_convention,
                                                const PyDayCounter& day_counter, const PyZeroInflationIndex& index,
                                                PyCpiInterpolationType observation_interpolation,
                                                const PySettings& settings, OptPillar pillar,
                                                OptCustomDate custom_pillar_date) {
    // Settled before the guarded call, so the lambda only reads the finished pair.
    const PillarChoice p = pillar_of(pillar, custom_pillar_date);
    PyZeroCouponInflationSwapHelper out;
    // Stored first under its concrete type, because inflation_fixing_date needs the swap, which it
    // reaches through this typed pointer. The lambda moves the quote handle away and so must run
    // just once.
    out.helper = guarded_date_call([&] {
        // The core order differs from Python's: the pillar and custom date come before settings.
        // guarded_calendar() passes a calendar that carries its own year check, which is needed
        // because the helper keeps it and rolls dates again when it rebuilds its swap.
        return ZeroCouponInflationSwapHelper::make(
            std::move(quote.handle), swap_obs_lag.inner, maturity, calendar.guarded_calendar(),
            business_day_convention_to_inner(payment_convention), day_counter.inner, *index.inner,
            cpi_interpolation_to_inner(observation_interpolation), p.pillar, p.custom_date, settings.inner);
    });
    // Both pointers must own the same helper. Without this line the inherited date methods would
    // dereference a null pointer, and core_helpers would hand that null to a curve.
    out.inner = out.helper;
    return out;
}

// Follows the same steps as zero_coupon_new, with the nominal curve added between the
// interpolation and the settings.
PyYearOnYearInflationSwapHelper year_on_year_new(QuoteArg quote, const PyPeriod& swap_obs_lag, Date maturity,
                                                 const PyCalendar& calendar,
                                                 PyBusinessDayConvention payment_convention,
                                                 const PyDayCounter& day_counter, const PyYoYInflationIndex& index,
                                                 PyCpiInterpolationType interpolation,
                                                 CurveArg nominal_term_structure, const PySettings& settings,
                                                 OptPillar pillar, OptCustomDate custom_pillar_date) {
    const PillarChoice p = pillar_of(pillar, custom_pillar_date);
    PyYearOnYearInflationSwapHelper out;
    // The new helper goes straight into inner, converted to the base pointer, since no method here
    // needs its concrete type. Both the quote and the nominal curve handles are moved, so this
    // body too can run only once.
    out.inner = guarded_date_call([&] {
        return YearOnYearInflationSwapHelper::make(
            std::move(quote.handle), swap_obs_lag.inner, maturity, calendar.guarded_calendar(),
            business_day_convention_to_inner(payment_convention), day_counter.inner, *index.inner,
            cpi_interpolation_to_inner(interpolation), std::move(nominal_term_structure.handle), p.pillar,
            p.custom_date, settings.inner);
    });
    return out;
}

// Reads the date from the helper's current swap at each call, so the result follows a rebuild. The
// core date is wrapped in PyDate for the return to Python.
PyDate inflation_fixing_date(const PyZeroCouponInflationSwapHelper& self) {
    return PyDate{self.helper->swap()->observation_date()};
}

}  // namespace inflation_helpers_binding

// Instantiates the shared registration for the zero-coupon family; a method added in base_type
// shows up on both bases.
PyTypeObject* PyZeroInflationHelper::create_type() {
    return inflation_helpers_binding::base_type<PyZeroInflationHelper>(inflation_helpers_binding::ZERO_BASE_DOC);
}

PyTypeObject* PyYoYInflationHelper::create_type() {
    return inflation_helpers_binding::base_type<PyYoYInflationHelper>(inflation_helpers_binding::YOY_BASE_DOC);
}

// Registers just the constructor and the observation date, as the two node dates are already
// registered on the base.
PyTypeObject* PyZeroCouponInflationSwapHelper::create_type() {
    namespace b = inflation_helpers_binding;
    return ClassBuilder<PyZeroCouponInflationSwapHelper>(b::ZERO_COUPON_DOC)
        .init<&b::zero_coupon_new>()
        .method<&b::inflation_fixing_date>(b::INFLATION_FIXING_DATE_DOC)
        .create();
}

// Adds a constructor and no methods, so a year-on-year helper offers the base's two dates and no
// observation date: its swap has one per coupon.
PyTypeObject* PyYearOnYearInflationSwapHelper::create_type() {
    namespace b = inflation_helpers_binding;
    return ClassBuilder<PyYearOnYearInflationSwapHelper>(b::YEAR_ON_YEAR_DOC)
        .init<&b::year_on_year_new>()
        .create();
}

}  // namespace orvane::py
