/*
 * Builds deposit, forward-rate-agreement and futures helpers from Python arguments and wraps each
 * in its Python class. A constructor first settles the arguments that need a decision, the pillar
 * pair or the convexity handle, then calls the matching core factory inside build, so that date
 * failures surface as OrvaneError. The resulting pointer goes into the base's `inner`, from which
 * the inherited methods and the curves read it; a futures helper also keeps a typed pointer to the
 * same object. The create_type functions at the end bind the constructors and the alternative
 * static factories.
 */
#include "py/termstructures/rate_helpers.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/termstructures/yield/deposit_rate_helper.hpp"
#include "core/termstructures/yield/fra_rate_helper.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace rate_helpers_binding {

// The quote is shared with the caller, which is what makes a later set_value reach the helper;
// from_rate below gives that up for convenience.
constexpr const char* DEPOSIT_DOC = R"(DepositRateHelper(quote, index)
--

A helper fitting a deposit rate.

Its dates follow the evaluation date of the index's Settings.

Args:
    quote (SimpleQuote): The deposit rate; the caller keeps it, and mutating
        it later invalidates the bootstrap.
    index (IborIndex): The index supplying the deposit's schedule.)";

constexpr const char* DEPOSIT_FROM_RATE_DOC = R"(from_rate(rate, index)
--

Build a deposit helper on a fixed rate.

Args:
    rate (float): The deposit rate, wrapped in an internal quote the caller
        cannot later mutate.
    index (IborIndex): The index supplying the deposit's schedule.

Returns:
    DepositRateHelper: The new helper.)";

// The defaults shown in this signature are applied elsewhere: True by value_or(true) in each fra_
// function, the pillar pair by with_custom. Change them together, or help() will describe a call
// that behaves differently.
constexpr const char* FRA_DOC =
    R"(FraRateHelper(quote, period_to_start, index, use_indexed_coupon=True, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

A helper fitting a forward-rate-agreement rate.

The window starts period_to_start after spot and spans the index tenor; its
dates follow the evaluation date. use_indexed_coupon (default True) selects
the indexed implied-quote mode (the index fixing forecast off the curve),
False the par simple forward over the raw window. from_dates fixes the
window at construction, so it does not shift when the evaluation date
changes.

Args:
    quote (SimpleQuote): The FRA rate.
    period_to_start (Period): From spot to the start of the window.
    index (IborIndex): The index whose tenor the window spans.
    use_indexed_coupon (bool): The implied-quote mode.
    pillar (Pillar): Where the curve node sits (default LastRelevantDate).
    custom_pillar_date (Date | None): The node date, with Pillar.CustomDate only.

Raises:
    OrvaneError: For a pillar pair that does not match, or when the core
        refuses the helper's dates.)";

constexpr const char* FRA_FROM_RATE_DOC =
    R"(from_rate(rate, period_to_start, index, use_indexed_coupon=True, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

Build an FRA helper on a fixed rate, wrapped in an internal quote the caller cannot later mutate.

Returns:
    FraRateHelper: The new helper.)";

constexpr const char* FRA_FROM_MONTHS_DOC =
    R"(from_months(quote, months_to_start, index, use_indexed_coupon=True, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

Build an FRA helper whose window starts a whole number of months after spot.

Args:
    months_to_start (int): Non-negative, fitting in 32 bits.

Returns:
    FraRateHelper: The new helper.

Raises:
    OverflowError: If months_to_start is negative or does not fit in 32 bits.
    OrvaneError: If it exceeds the supported range.)";

// The window comes from the two dates, so the index supplies no start or length here.
constexpr const char* FRA_FROM_DATES_DOC =
    R"(from_dates(quote, start_date, end_date, index, use_indexed_coupon=True, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

Build an FRA helper over an explicit window, fixed at construction.

Returns:
    FraRateHelper: The new helper.)";

// The parameter names and the keyword-only star stand in this text and not in the type of
// futures_new, which has just an ordered parameter list. Keep the order here equal to the order
// there.
constexpr const char* FUTURES_DOC =
    R"(FuturesRateHelper(price, ibor_start_date, length_in_months, calendar, convention, end_of_month, day_counter, conv_adj, futures_type, *, register_conv_adj=True)
--

A helper fitting an exchange-traded interest-rate future's quoted price.

Unlike the deposit and swap helpers its window is absolute, computed once
from the supplied dates and never rebuilt on an evaluation-date change. The
convexity adjustment is usually absent: conv_adj=None leaves it empty, which
reports a zero adjustment.

Args:
    price (SimpleQuote): The future's quoted price.
    ibor_start_date (Date): The window's start.
    length_in_months (int): The months the start is advanced by to reach
        maturity; non-negative, fitting in 32 bits.
    calendar (Calendar): The calendar the maturity rolls on.
    convention (BusinessDayConvention): The roll applied to the maturity.
    end_of_month (bool): Whether the roll keeps to month ends.
    day_counter (DayCounter): The day count of the year fraction.
    conv_adj (SimpleQuote | None): The convexity adjustment; required, but
        None is accepted.
    futures_type (FuturesType): The date convention of the start.
    register_conv_adj (bool): Whether changes of conv_adj notify the helper;
        False reads its current value when pricing without listening to it
        (for a quote a global bootstrap drives).

Raises:
    OrvaneError: If the start is not a valid date of futures_type.)";

constexpr const char* FUTURES_FROM_INDEX_DOC =
    R"(from_index(price, ibor_start_date, index, conv_adj, futures_type, *, register_conv_adj=True)
--

Build a futures helper whose maturity is the start advanced by the index tenor.

The maturity rolls on the index's fixing calendar with the index convention,
and the year fraction uses the index day counter.

Returns:
    FuturesRateHelper: The new helper.)";

// None for the end is meaningful for Imm and Asx alone; a Custom helper has no periods to count
// and needs the date.
constexpr const char* FUTURES_FROM_END_DATE_DOC =
    R"(from_end_date(price, ibor_start_date, ibor_end_date, day_counter, conv_adj, futures_type, *, register_conv_adj=True)
--

Build a futures helper over an explicit window.

Args:
    ibor_end_date (Date | None): The window's end, past the start; None puts
        the maturity three IMM/ASX periods past the start.

Returns:
    FuturesRateHelper: The new helper.

Raises:
    OrvaneError: If the end is not after the start, or a Custom helper has
        no end date.)";

constexpr const char* CONVEXITY_DOC = R"(convexity_adjustment($self)
--

Return the convexity adjustment applied to the forward.)";

// Wraps a core helper in a Python class whose one field to fill is `inner`. The typed pointer
// converts to the base pointer on assignment, and moving it leaves the Python object as the holder
// of this reference. Futures go through futures_of instead, since their second pointer would stay
// null here.
template <class P, class H>
P holding(std::shared_ptr<H> helper) {
    P p;
    p.inner = std::move(helper);
    return p;
}

// Helper constructors roll dates on the index's or the given calendar: a
// stop outside a calendar's years or 1901-2199 becomes OrvaneError.
template <class F>
decltype(auto) build(F&& f) {
    // The callable runs before build returns, which is why the lambdas below may capture
    // parameters and locals by reference. Those that move a handle out of a capture can be run
    // once only.
    return guarded_date_call(std::forward<F>(f));
}

PyDepositRateHelper deposit_new(QuoteArg quote, const PyIborIndex& index) {
    // The index's core object is handed over, not the Python wrapper.
    return holding<PyDepositRateHelper>(build([&] { return DepositRateHelper::make(std::move(quote.handle), index.inner); }));
}

PyDepositRateHelper deposit_from_rate(double rate, const PyIborIndex& index) {
    // The core factory takes the index first and the rate second, the reverse of the Python order.
    return holding<PyDepositRateHelper>(build([&] { return DepositRateHelper::from_rate(index.inner, rate); }));
}

using OptPillar = Opt<PyPillar>;
using OptCustomDate = Opt<std::optional<Date>>;

// Folds the two ways of giving no date, leaving the argument out and passing None, into one empty
// optional, so with_custom has a single case to check.
PillarChoice pillar_of(const OptPillar& pillar, const OptCustomDate& custom) {
    return with_custom(pillar, custom.or_none());
}

PyFraRateHelper fra_new(QuoteArg quote, const PyPeriod& period_to_start, const PyIborIndex& index,
                        Opt<bool> use_indexed_coupon, OptPillar pillar, OptCustomDate custom_pillar_date) {
    // Checked outside build and before the quote handle is moved: pillar=CustomDate without a date
    // fails here, and no core helper is constructed.
    const PillarChoice p = pillar_of(pillar, custom_pillar_date);
    return holding<PyFraRateHelper>(build([&] {
        return FraRateHelper::try_new(std::move(quote.handle), period_to_start.inner, index.inner,
                                      use_indexed_coupon.value_or(true), p.pillar, p.custom_date);
    }));
}

PyFraRateHelper fra_from_rate(double rate, const PyPeriod& period_to_start, const PyIborIndex& index,
                              Opt<bool> use_indexed_coupon, OptPillar pillar, OptCustomDate custom_pillar_date) {
    // The same pillar rules hold for a fixed rate; what differs is that the core receives a plain
    // number and no caller-owned quote.
    const PillarChoice p = pillar_of(pillar, custom_pillar_date);
    return holding<PyFraRateHelper>(build([&] {
        return FraRateHelper::try_from_rate(rate, period_to_start.inner, index.inner,
                                            use_indexed_coupon.value_or(true), p.pillar, p.custom_date);
    }));
}

// The unsigned type sets the lower bound: -1 is refused while the argument is converted and never
// reaches this body. A value that fits in 32 bits can still be too large for the core. With
// months_to_start 3 and a six-month index, the window runs from three to nine months after spot.
PyFraRateHelper fra_from_months(QuoteArg quote, std::uint32_t months_to_start, const PyIborIndex& index,
                                Opt<bool> use_indexed_coupon, OptPillar pillar, OptCustomDate custom_pillar_date) {
    const PillarChoice p = pillar_of(pillar, custom_pillar_date);
    return holding<PyFraRateHelper>(build([&] {
        return FraRateHelper::try_from_months(std::move(quote.handle), months_to_start, index.inner,
                                              use_indexed_coupon.value_or(true), p.pillar, p.custom_date);
    }));
}

// Start and end have the same type, so swapping them in the call below would still compile. A
// custom pillar date is a third, independent date and does not alter the window.
PyFraRateHelper fra_from_dates(QuoteArg quote, Date start_date, Date end_date, const PyIborIndex& index,
                               Opt<bool> use_indexed_coupon, OptPillar pillar, OptCustomDate custom_pillar_date) {
    const PillarChoice p = pillar_of(pillar, custom_pillar_date);
    return holding<PyFraRateHelper>(build([&] {
        return FraRateHelper::try_from_dates(std::move(quote.handle), start_date, end_date, index.inner,
                                             use_indexed_coupon.value_or(true), p.pillar, p.custom_date);
    }));
}

// None: an empty handle (a zero adjustment); a quote: a fresh handle,
// registered with it unless the caller asked otherwise.
Handle<Quote> convexity_handle(const std::optional<Ref<PySimpleQuote>>& conv_adj, const Opt<bool>& register_conv_adj) {
    // Decided by None alone: a quote whose value is zero still gets a real handle and can change
    // later.
    if (!conv_adj) return Handle<Quote>::empty();
    if (register_conv_adj.value_or(true)) return (*conv_adj)->handle();
    // Built from the core quote itself, so pricing reads the caller's current value. Without
    // registration, a solver that sets this quote repeatedly does not trigger a notification of
    // the helper at every trial value.
    return Handle<Quote>::new_unregistered((*conv_adj)->inner);
}

// Both fields must point to one object, as inherited methods use `inner` and convexity_adjustment
// uses `futures`.
PyFuturesRateHelper futures_of(std::shared_ptr<FuturesRateHelper> helper) {
    PyFuturesRateHelper p;
    // Copy first, move second: in the other order `helper` would already be empty and `inner`
    // would be null.
    p.inner = helper;
    p.futures = std::move(helper);
    return p;
}

// Relies on the numbers in the FuturesType table matching the core's; nothing is checked at run
// time.
FuturesType futures_type_to_inner(PyFuturesType t) { return static_cast<FuturesType>(t); }

// std::optional marks an argument that must be passed but may be None, Opt one that may be left
// out. That is why conv_adj is required while register_conv_adj defaults to true. For the length,
// a start in mid-March with length_in_months 3 gives a maturity in mid-June, before the convention
// rolls it.
PyFuturesRateHelper futures_new(QuoteArg price, Date ibor_start_date, std::uint32_t length_in_months,
                                const PyCalendar& calendar, PyBusinessDayConvention convention, bool end_of_month,
                                const PyDayCounter& day_counter, std::optional<Ref<PySimpleQuote>> conv_adj,
                                PyFuturesType futures_type, Opt<bool> register_conv_adj) {
    // Made before the factory call because the core takes a finished handle and has no
    // registration flag of its own.
    Handle<Quote> convexity = convexity_handle(conv_adj, register_conv_adj);
    return futures_of(build([&] {
        return FuturesRateHelper::make(std::move(price.handle), ibor_start_date, length_in_months,
                                       calendar.guarded_calendar(), business_day_convention_to_inner(convention),
                                       end_of_month, day_counter.inner, std::move(convexity),
                                       futures_type_to_inner(futures_type));
    }));
}

// Takes no calendar, convention, month count or day counter: the core reads them from the index,
// so they cannot disagree with it.
PyFuturesRateHelper futures_from_index(QuoteArg price, Date ibor_start_date, const PyIborIndex& index,
                                       std::optional<Ref<PySimpleQuote>> conv_adj, PyFuturesType futures_type,
                                       Opt<bool> register_conv_adj) {
    Handle<Quote> convexity = convexity_handle(conv_adj, register_conv_adj);
    return futures_of(build([&] {
        return FuturesRateHelper::from_index(std::move(price.handle), ibor_start_date, index.inner,
                                             std::move(convexity), futures_type_to_inner(futures_type));
    }));
}

// The optional end is passed on unresolved, leaving the core to choose the default end or to
// refuse it according to futures_type. No calendar is taken, as an explicit end is not rolled from
// a month count.
PyFuturesRateHelper futures_from_end_date(QuoteArg price, Date ibor_start_date, std::optional<Date> ibor_end_date,
                                          const PyDayCounter& day_counter, std::optional<Ref<PySimpleQuote>> conv_adj,
                                          PyFuturesType futures_type, Opt<bool> register_conv_adj) {
    Handle<Quote> convexity = convexity_handle(conv_adj, register_conv_adj);
    return futures_of(build([&] {
        return FuturesRateHelper::from_end_date(std::move(price.handle), ibor_start_date, ibor_end_date,
                                                day_counter.inner, std::move(convexity),
                                                futures_type_to_inner(futures_type));
    }));
}

// Needs the typed pointer, since `inner` is declared as the general RateHelper. A helper built
// with conv_adj=None returns 0 here.
double convexity_adjustment(const PyFuturesRateHelper& self) { return self.futures->convexity_adjustment(); }

}  // namespace rate_helpers_binding

// The builder is given no separate name for the static method: from_rate appears in the first line
// of its docstring, while the C++ function is deposit_from_rate. Keep that line intact when
// editing the text.
PyTypeObject* PyDepositRateHelper::create_type() {
    namespace b = rate_helpers_binding;
    return ClassBuilder<PyDepositRateHelper>(b::DEPOSIT_DOC)
        .init<&b::deposit_new>()
        .static_method<&b::deposit_from_rate>(b::DEPOSIT_FROM_RATE_DOC)
        .create();
}

// The four ways to build share one class, so once constructed they cannot be told apart by type;
// the difference lies in the core helper they hold.
PyTypeObject* PyFraRateHelper::create_type() {
    namespace b = rate_helpers_binding;
    return ClassBuilder<PyFraRateHelper>(b::FRA_DOC)
        .init<&b::fra_new>()
        .static_method<&b::fra_from_rate>(b::FRA_FROM_RATE_DOC)
        .static_method<&b::fra_from_months>(b::FRA_FROM_MONTHS_DOC)
        .static_method<&b::fra_from_dates>(b::FRA_FROM_DATES_DOC)
        .create();
}

// convexity_adjustment is added here and not on the base, because this class alone has the
// `futures` pointer it reads. Any new factory must return through futures_of, or this method would
// dereference null.
PyTypeObject* PyFuturesRateHelper::create_type() {
    namespace b = rate_helpers_binding;
    return ClassBuilder<PyFuturesRateHelper>(b::FUTURES_DOC)
        .init<&b::futures_new>()
        .static_method<&b::futures_from_index>(b::FUTURES_FROM_INDEX_DOC)
        .static_method<&b::futures_from_end_date>(b::FUTURES_FROM_END_DATE_DOC)
        .method<&b::convexity_adjustment>(b::CONVEXITY_DOC)
        .create();
}

}  // namespace orvane::py
