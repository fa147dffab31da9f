/*
 * Builds the two Python futures rate helpers by turning Python arguments into core values and
 * calling the core make functions. Both constructors take the same path: the optional convexity
 * quote becomes a handle, the pillar and custom date are combined into one PillarChoice, and the
 * core helper is made under guarded_date_call and stored in the inherited inner field. The
 * create_type functions at the end bind each constructor and its docstring to a Python type.
 */
#include "py/termstructures/overnight_index_future_rate_helper.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/termstructures/yield/overnight_index_future_rate_helper.hpp"
#include "py/indexes/overnight_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/settings.hpp"
#include "py/time/date.hpp"

namespace orvane::py {

namespace overnight_index_future_rate_helper_binding {

// The signature line, the "--" line and the blank line after it follow the form CPython splits off
// as __text_signature__, so keep the three together. The defaults are typed by hand:
// averaging_method here must agree with the value_or fallback in oif_new.
constexpr const char* OIF_DOC =
    R"(OvernightIndexFutureRateHelper(price, value_date, maturity_date, index, convexity_adjustment=None, averaging_method=RateAveraging.Compound, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

Bootstrap a quoted overnight futures price over explicit dates.

Construct a helper retaining the index history, price and convexity quote.

Args:
    price (SimpleQuote): The quoted futures price.
    value_date (Date): The start of the reference period.
    maturity_date (Date): The exclusive end of the reference period.
    index (OvernightIndex): The index whose fixings the period averages or
        compounds.
    convexity_adjustment (SimpleQuote | None): None means no adjustment.
    averaging_method (RateAveraging): Compound (default) or Simple.
    pillar (Pillar): Where the curve node sits (default LastRelevantDate).
    custom_pillar_date (Date | None): The node date, with Pillar.CustomDate
        only; it must lie within the reference period.

Raises:
    OrvaneError: For a pillar pair that does not match, a custom pillar date
        outside the reference period, or invalid reference dates.)";

// Two month errors come from two places: a value that does not fit std::uint32_t fails while the
// argument is converted, before sofr_new runs, while 0 or 13 reaches the range check in its body.
constexpr const char* SOFR_DOC =
    R"(SofrFutureRateHelper(price, reference_month, reference_year, reference_frequency, settings, convexity_adjustment=None, pillar=Pillar.LastRelevantDate, custom_pillar_date=None)
--

Monthly simple-average and quarterly compounded CME SOFR futures helpers.

Construct a SOFR helper using the supplied settings and shared SOFR history.
A quarterly contract runs from the third Wednesday of the reference month to
the third Wednesday three months later, compounded; a monthly one covers the
calendar month, averaged.

Args:
    price (SimpleQuote): The quoted futures price.
    reference_month (int): The contract month, 1-12.
    reference_year (int): The contract year.
    reference_frequency (Frequency): Monthly or Quarterly.
    settings (Settings): The evaluation date and the SOFR fixing history the
        helper's SOFR index shares.
    convexity_adjustment (SimpleQuote | None): None means no adjustment.
    pillar (Pillar): Where the curve node sits (default LastRelevantDate).
    custom_pillar_date (Date | None): The node date, with Pillar.CustomDate
        only.

Raises:
    ValueError: "month outside 1-12".
    OverflowError: For a negative reference_month or one wider than 32 bits.
    OrvaneError: "only monthly and quarterly SOFR futures accepted", a year
        outside 1901-2199, or a custom pillar date outside the reference
        period.)";

using OptPillar = Opt<PyPillar>;
using OptCustomDate = Opt<std::optional<Date>>;

// or_none() folds an omitted custom_pillar_date and an explicit None into the same empty optional.
// The pillar stays wrapped, so with_custom can still tell whether one was given.
PillarChoice pillar_of(const OptPillar& pillar, const OptCustomDate& custom) {
    return with_custom(pillar, custom.or_none());
}

// Takes a non-const reference because it moves the handle out, so call it once per argument. An
// omitted argument gives the empty handle.
Handle<Quote> convexity_of(Opt<OptionalQuoteArg>& convexity) {
    return convexity ? std::move(convexity->handle) : Handle<Quote>::empty();
}

PyOvernightIndexFutureRateHelper oif_new(QuoteArg price, Date value_date, Date maturity_date,
                                         const PyOvernightIndex& index, Opt<OptionalQuoteArg> convexity_adjustment,
                                         Opt<PyRateAveraging> averaging_method, OptPillar pillar,
                                         OptCustomDate custom_pillar_date) {
    Handle<Quote> convexity = convexity_of(convexity_adjustment);
    const RateAveraging averaging = rate_averaging_to_inner(averaging_method.value_or(PyRateAveraging::Compound));
    const PillarChoice p = pillar_of(pillar, custom_pillar_date);
    PyOvernightIndexFutureRateHelper h;
    // The lambda moves price.handle and convexity out of the enclosing function, so it must run at
    // most once. A fatal stop in date handling surfaces as OrvaneError, and inner is assigned
    // after make has returned.
    h.inner = guarded_date_call([&] {
        return OvernightIndexFutureRateHelper::make(std::move(price.handle), value_date, maturity_date, index.inner,
                                                    std::move(convexity), averaging, p.pillar, p.custom_date);
    });
    return h;
}

PySofrFutureRateHelper sofr_new(QuoteArg price, std::uint32_t reference_month, std::int32_t reference_year,
                                PyFrequency reference_frequency, const PySettings& settings,
                                Opt<OptionalQuoteArg> convexity_adjustment, OptPillar pillar,
                                OptCustomDate custom_pillar_date) {
    // The month is unsigned, so the lower test catches just 0; 12 passes and 13 fails. The year
    // and frequency are not tested here but go on to the core.
    if (reference_month < 1 || reference_month > 12) throw_error(PyExc_ValueError, "month outside 1-12");
    Handle<Quote> convexity = convexity_of(convexity_adjustment);
    const PillarChoice p = pillar_of(pillar, custom_pillar_date);
    PySofrFutureRateHelper h;
    // No averaging method is passed, unlike in oif_new: the contract frequency settles it. The
    // settings go in place of an index, since the helper's own SOFR index shares their fixing
    // history.
    h.inner = guarded_date_call([&] {
        return SofrFutureRateHelper::make(std::move(price.handle), reference_month, reference_year,
                                          frequency_to_inner(reference_frequency), std::move(convexity),
                                          settings.inner, p.pillar, p.custom_date);
    });
    return h;
}

}  // namespace overnight_index_future_rate_helper_binding

PyTypeObject* PyOvernightIndexFutureRateHelper::create_type() {
    namespace b = overnight_index_future_rate_helper_binding;
    // The parameter order of oif_new matches the signature line in OIF_DOC, so change the two
    // together.
    return ClassBuilder<PyOvernightIndexFutureRateHelper>(b::OIF_DOC).init<&b::oif_new>().create();
}

PyTypeObject* PySofrFutureRateHelper::create_type() {
    namespace b = overnight_index_future_rate_helper_binding;
    return ClassBuilder<PySofrFutureRateHelper>(b::SOFR_DOC).init<&b::sofr_new>().create();
}

}  // namespace orvane::py
