/*
 * Exposes the averaged municipal coupon to Python as a class with a constructor and read-only
 * queries. The constructor unwraps the index and day counter, fills in defaults and stores the
 * built coupon in the wrapper; each query then forwards to that stored object. The docstrings sit
 * beside the functions as constants and are joined to them in the class builder at the end.
 */
#include "py/cashflows/average_bma_coupon.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "py/indexes/bma_index.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"

namespace orvane::py {

namespace average_bma_coupon_binding {

// CPython reads the first line, up to the "--" and the blank line, as the text signature and shows
// only the rest as the documentation. The signature must therefore stay first and in step with the
// constructor's parameters and defaults.
constexpr const char* CLASS_DOC =
    R"(AverageBMACoupon(payment_date, nominal, start_date, end_date, index, day_counter, gearing=1.0, spread=0.0, reference_start=None, reference_end=None)
--

Calendar-day weighted municipal coupon with its arithmetic-average pricer.

Each weekly BMA fixing covering the accrual period is weighted by the
calendar days it applies to.

Create a calendar-day averaged coupon with explicit accrual conventions.

Args:
    payment_date (Date): The payment date.
    nominal (float): The notional.
    start_date (Date): The accrual start.
    end_date (Date): The accrual end, after the start.
    index (BMAIndex): The index whose weekly fixings are averaged.
    day_counter (DayCounter): The accrual day count.
    gearing (float): Multiplies the averaged rate (default 1.0).
    spread (float): Added after the gearing (default 0.0).
    reference_start (Date | None): The reference period's start; None takes
        the accrual start.
    reference_end (Date | None): The reference period's end; None takes the
        accrual end.

Raises:
    OrvaneError: "invalid BMA coupon dates", "BMA coupon inputs must be
        finite", or dates outside the supported range.)";

// The $self marker tells Python's introspection which parameter is the instance, so it is dropped
// from the signature of a bound method.
constexpr const char* RATE_DOC = R"(rate($self)
--

Weighted rate after gearing and spread.

Returns:
    float: The coupon rate.

Raises:
    OrvaneError: If a fixing cannot be read or forecast.)";

constexpr const char* AMOUNT_DOC = R"(amount($self)
--

Undiscounted coupon payment.

Returns:
    float: rate x accrual period x nominal.

Raises:
    OrvaneError: "non-finite BMA coupon result", or the rate's errors.)";

constexpr const char* ACCRUAL_PERIOD_DOC = R"(accrual_period($self)
--

Coupon accrual year fraction, including explicit reference dates.

Returns:
    float: The accrual year fraction.)";

constexpr const char* FIXING_DATES_DOC = R"(fixing_dates($self)
--

Copy of weekly fixing boundaries.

Returns:
    list[Date]: The weekly fixing dates covering the accrual period; a new
        list on each call.)";

PyAverageBMACoupon coupon_new(Date payment_date, double nominal, Date start_date, Date end_date,
                              const PyBMAIndex& index, const PyDayCounter& day_counter, Opt<double> gearing,
                              Opt<double> spread, Opt<std::optional<Date>> reference_start,
                              Opt<std::optional<Date>> reference_end) {
    return PyAverageBMACoupon{guarded_date_call([&] {
        // The argument order differs from the Python one: nominal moves from second place to just
        // before gearing and spread. These three are neighbouring doubles, so swapping them would
        // still compile.
        return AverageBMACoupon::make(payment_date, start_date, end_date, index.inner,
                                      reference_start.value_or(std::nullopt), reference_end.value_or(std::nullopt),
                                      nominal, gearing.value_or(1.0), spread.value_or(0.0), day_counter.inner);
    })};
}

double rate(const PyAverageBMACoupon& self) {
    return guarded_date_call([&] { return self.inner->rate(); });
}
double amount(const PyAverageBMACoupon& self) {
    return guarded_date_call([&] { return self.inner->amount(); });
}
double accrual_period(const PyAverageBMACoupon& self) {
    return guarded_date_call([&] { return self.inner->accrual_period(); });
}
std::vector<PyDate> fixing_dates(const PyAverageBMACoupon& self) {
    std::vector<PyDate> dates;
    dates.reserve(self.inner->fixing_dates().size());
    // Each date is wrapped in its Python type and put in a new vector, so a caller who edits the
    // resulting list does not alter the coupon.
    for (const Date d : self.inner->fixing_dates()) dates.push_back(PyDate{d});
    return dates;
}

}  // namespace average_bma_coupon_binding

PyTypeObject* PyAverageBMACoupon::create_type() {
    namespace b = average_bma_coupon_binding;
    // Functions are passed as template arguments and docstrings as ordinary ones, so nothing but
    // their place on the same line pairs them. A docstring attached to the wrong method would
    // still compile.
    return ClassBuilder<PyAverageBMACoupon>(b::CLASS_DOC)
        .init<&b::coupon_new>()
        .method<&b::rate>(b::RATE_DOC)
        .method<&b::amount>(b::AMOUNT_DOC)
        .method<&b::accrual_period>(b::ACCRUAL_PERIOD_DOC)
        .method<&b::fixing_dates>(b::FIXING_DATES_DOC)
        .create();
}

}  // namespace orvane::py
