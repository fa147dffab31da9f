/*
 * Makes the core overnight index future usable from Python, with construction, pricing and a few
 * plain reads. The constructor turns its optional arguments into a quote handle and an averaging
 * method, then lets the core factory check and create the future. Pricing recalculates the shared
 * core object and so needs exclusive access, while the other methods read it through a const
 * reference. Calls that may do date arithmetic go through guarded_date_call.
 */
#include "py/instruments/overnight_index_future.hpp"

#include <utility>

#include "py/indexes/overnight_index.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/termstructures/rate_helper.hpp"
#include "py/time/date.hpp"

namespace orvane::py {

namespace overnight_index_future_binding {

constexpr const char* CLASS_DOC =
    R"(OvernightIndexFuture(index, value_date, maturity_date, convexity_adjustment=None, averaging_method=RateAveraging.Compound)
--

An overnight futures price, with live index fixings and convexity adjustment.

Construct a fixed reference-period future; Compound is the default.

Args:
    index (OvernightIndex): The overnight index whose fixings and forecasts
        price the future.
    value_date (Date): The start of the reference period.
    maturity_date (Date): The exclusive end of the reference period.
    convexity_adjustment (SimpleQuote | None): Subtracted from the price;
        None means no adjustment.
    averaging_method (RateAveraging): Compound (default) or Simple.

Raises:
    OrvaneError: "invalid overnight future reference dates" unless the value
        date precedes the maturity date.)";

constexpr const char* NPV_DOC = R"(npv($self)
--

Return the futures price, or zero after expiry.)";

constexpr const char* CONVEXITY_DOC = R"(convexity_adjustment($self)
--

Return the current convexity adjustment.)";

constexpr const char* VALUE_DATE_DOC = R"(value_date($self)
--

First accrual date.)";

// The reference period is half-open: with a value date on day 1 and a maturity date on day 4, it
// covers days 1 to 3.
constexpr const char* MATURITY_DATE_DOC = R"(maturity_date($self)
--

Exclusive end of the reference period.)";

constexpr const char* IS_EXPIRED_DOC = R"(is_expired($self)
--

Whether the settlement event has occurred under the index settings.)";

PyOvernightIndexFuture future_new(const PyOvernightIndex& index, Date value_date, Date maturity_date,
                                  Opt<OptionalQuoteArg> convexity_adjustment,
                                  Opt<PyRateAveraging> averaging_method) {
    // An omitted adjustment becomes an empty handle, which means nothing is subtracted from the
    // price. A given quote is held through its handle rather than read here, so later changes to
    // its value reach the price.
    Handle<Quote> convexity = convexity_adjustment ? std::move(convexity_adjustment->handle) : Handle<Quote>::empty();
    const RateAveraging averaging = rate_averaging_to_inner(averaging_method.value_or(PyRateAveraging::Compound));
    // The factory runs inside the guard, and the lambda moves the handle out of the enclosing
    // scope, so it can run only once. Equal value and maturity dates are rejected, as the first
    // must precede the second.
    return PyOvernightIndexFuture{guarded_date_call([&] {
        return OvernightIndexFuture::make(index.inner, value_date, maturity_date, std::move(convexity), averaging);
    })};
}

double npv(PyOvernightIndexFuture& self) {
    // calculate() must come first: it brings the lazy instrument up to date, and npv() then
    // returns the result. Both share one guard because the calculation is where dates may roll.
    return guarded_date_call([&] {
        self.inner->calculate();
        return self.inner->npv();
    });
}

// This reads the adjustment without calling calculate(), so it neither prices the future nor needs
// exclusive access.
double convexity_adjustment(const PyOvernightIndexFuture& self) { return self.inner->convexity_adjustment(); }
PyDate value_date(const PyOvernightIndexFuture& self) { return PyDate{self.inner->value_date()}; }
PyDate maturity_date(const PyOvernightIndexFuture& self) { return PyDate{self.inner->maturity_date()}; }
bool is_expired(const PyOvernightIndexFuture& self) {
    // Expiry is judged against the index settings at the time of the call, so the answer can
    // change as the evaluation date moves.
    return guarded_date_call([&] { return self.inner->is_expired(); });
}

}  // namespace overnight_index_future_binding

PyTypeObject* PyOvernightIndexFuture::create_type() {
    namespace b = overnight_index_future_binding;
    // Only npv asks for Borrow::Exclusive, because it alone takes a non-const object; a new method
    // that calls calculate() needs the same.
    return ClassBuilder<PyOvernightIndexFuture>(b::CLASS_DOC)
        .init<&b::future_new>()
        .method<&b::npv, Borrow::Exclusive>(b::NPV_DOC)
        .method<&b::convexity_adjustment>(b::CONVEXITY_DOC)
        .method<&b::value_date>(b::VALUE_DATE_DOC)
        .method<&b::maturity_date>(b::MATURITY_DATE_DOC)
        .method<&b::is_expired>(b::IS_EXPIRED_DOC)
        .create();
}

}  // namespace orvane::py
