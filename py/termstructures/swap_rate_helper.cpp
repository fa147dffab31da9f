#include "py/termstructures/swap_rate_helper.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "core/termstructures/yield/swap_rate_helper.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace swap_rate_helper_binding {

constexpr const char* SWAP_DOC =
    R"(SwapRateHelper(quote, tenor, calendar, fixed_frequency, fixed_convention, fixed_day_count, ibor_index, discount=None, pillar=..., custom_pillar_date=None)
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
        or the core's error for the swap.)";

PySwapRateHelper swap_new(QuoteArg quote, const PyPeriod& tenor, const PyCalendar& calendar,
                          PyFrequency fixed_frequency, PyBusinessDayConvention fixed_convention,
                          const PyDayCounter& fixed_day_count, const PyIborIndex& ibor_index,
                          Opt<std::optional<CurveArg>> discount, Opt<PyPillar> pillar,
                          Opt<std::optional<Date>> custom_pillar_date) {
    if (tenor.inner.length() < 1) throw_plain_error("swap tenor must be positive");
    const PillarChoice p = with_custom(pillar ? std::optional<PyPillar>(*pillar) : std::nullopt,
                                       custom_pillar_date ? *custom_pillar_date : std::nullopt);
    std::optional<Handle<YieldTermStructure>> exogenous;
    if (discount && *discount) exogenous = std::move((*discount)->handle);
    std::shared_ptr<SwapRateHelper> helper;
    try {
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

}  // namespace swap_rate_helper_binding

PyTypeObject* PySwapRateHelper::create_type() {
    namespace b = swap_rate_helper_binding;
    return ClassBuilder<PySwapRateHelper>(b::SWAP_DOC).init<&b::swap_new>().create();
}

}  // namespace orvane::py
