/*
 * Binds a Black-quoted Heston option helper to Python and hands lists of such helpers to model
 * calibrations. Construction turns plain numbers into a private quote and two flat curves, then
 * passes them to the core helper, which the Python object shares. A calibration later passes its
 * helpers through install_engine, which gives them one common engine and returns the core objects
 * to fit. Since that engine stays in place, calibration_error() has to come after a calibration.
 */
#include "py/models/heston_model_helper.hpp"

#include <utility>

#include "core/models/calibrate.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"
#include "py/models/calibration_error_type.hpp"
#include "py/models/hull_white.hpp"
#include "py/settings.hpp"
#include "py/time/calendar.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// Works in two passes so that a settings mismatch leaves the helpers with the engines they had.
// The returned pointers are the very objects the Python helpers hold, not copies. A helper listed
// twice appears twice in the result and is simply given the same engine again.
std::vector<std::shared_ptr<CalibrationHelper>> install_engine(const std::vector<Ref<PyHestonModelHelper>>& helpers,
                                                               const std::shared_ptr<PricingEngine>& engine,
                                                               const Settings* model_settings) {
    std::vector<std::shared_ptr<CalibrationHelper>> instruments;
    instruments.reserve(helpers.size());
    for (const Ref<PyHestonModelHelper>& helper : helpers) instruments.push_back(helper->inner);
    // refused before any helper takes the engine
    calibrate_detail::require_shared_settings(instruments, model_settings);
    for (const Ref<PyHestonModelHelper>& helper : helpers) helper->inner->set_pricing_engine(engine);
    return instruments;
}

namespace heston_model_helper_binding {

constexpr const char* CLASS_DOC =
    R"(HestonModelHelper(maturity, calendar, s0, strike, volatility, risk_free_rate, dividend_yield, error_type, reference_date, day_counter, settings)
--

A Black-vol calibration helper over a flat-vol surface.

One European option, struck at strike and expiring at reference_date
advanced by maturity on calendar (following, no end-of-month rule), quoted
by a Black volatility. Its market is private and fixed: its own volatility
quote and flat continuously compounded risk-free and dividend curves from
reference_date. It has no pricing engine until a calibration of a Heston or
Bates model installs one; that engine stays for calibration_error().
No value is checked here: problems surface when the helper is priced.

Args:
    maturity (Period): The time to expiry.
    calendar (Calendar): The calendar the expiry is rolled on.
    s0 (float): The spot.
    strike (float): The strike.
    volatility (float): The quoted Black volatility.
    risk_free_rate (float): The continuously compounded risk-free rate.
    dividend_yield (float): The continuously compounded dividend yield.
    error_type (CalibrationErrorType): How market and model values compare.
    reference_date (Date): The reference date of both curves.
    day_counter (DayCounter): The day counter of both curves.
    settings (Settings): The evaluation context of the option.)";

// Under continuous compounding the annual frequency has no effect on discounting; it only fills
// the factory's argument. A rate of 0.05 over a year fraction of 1 discounts by exp(-0.05), about
// 0.9512.
Handle<YieldTermStructure> flat_curve(Date reference_date, double rate, const DayCounter& day_counter) {
    return Handle<YieldTermStructure>(
        FlatForward::with_rate(reference_date, rate, day_counter, Compounding::Continuous, Frequency::Annual));
}

// The risk-free and dividend handles have the same type, as do the neighbouring doubles, so a
// swapped pair would still compile: keep the order when editing.
PyHestonModelHelper helper_new(const PyPeriod& maturity, const PyCalendar& calendar, double s0, double strike,
                               double volatility, double risk_free_rate, double dividend_yield,
                               PyCalibrationErrorType error_type, Date reference_date,
                               const PyDayCounter& day_counter, const PySettings& settings) {
    Handle<Quote> quote(SimpleQuote::make(volatility));
    Handle<YieldTermStructure> risk_free = flat_curve(reference_date, risk_free_rate, day_counter.inner);
    Handle<YieldTermStructure> dividend = flat_curve(reference_date, dividend_yield, day_counter.inner);
    // the guarded calendar: an expiry rolled outside the calendar's years is
    // an error of the helper's pricing, never a fault
    return PyHestonModelHelper{HestonModelHelper::make(maturity.inner, calendar.guarded_calendar(), s0, strike,
                                                       std::move(quote), std::move(risk_free),
                                                       std::move(dividend), to_core(error_type), settings.inner)};
}

// The expiry is rolled on the guarded calendar when the helper is priced, not when it is built, so
// a date error can first appear in this call; hence the wrapper.
double calibration_error(PyHestonModelHelper& self) {
    return guarded_date_call([&] { return self.inner->calibration_error(); });
}

}  // namespace heston_model_helper_binding

PyTypeObject* PyHestonModelHelper::create_type() {
    namespace b = heston_model_helper_binding;
    // The exclusive borrow goes with the non-const self that calibration_error takes. Its
    // docstring is the one shared with the swaption helper.
    return ClassBuilder<PyHestonModelHelper>(b::CLASS_DOC)
        .init<&b::helper_new>()
        .method<&b::calibration_error, Borrow::Exclusive>(HELPER_CALIBRATION_ERROR_DOC)
        .create();
}

}  // namespace orvane::py
