/*
 * Exposes a one-factor short-rate model and its swaption helper to Python, with two calibrations
 * that fit a and sigma in place. Both calibrations run through calibrate_with and differ only in
 * the engine they build on the model. That engine, the getters and the bond option pricing all
 * reach the same shared model cell, so fitted values show up without rebuilding anything. Helpers
 * keep the engine a calibration gives them, which is what calibration_error() prices with
 * afterwards.
 */
#include "py/models/hull_white.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/math/optimization/method.hpp"
#include "core/models/calibrate.hpp"
#include "core/pricingengines/capfloor/tree_cap_floor_engine.hpp"
#include "core/pricingengines/swaption/jamshidian_swaption_engine.hpp"
#include "core/quotes/simple_quote.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/instruments/option_type.hpp"
#include "py/models/calibration_error_type.hpp"
#include "py/optimization/calibration_controls.hpp"
#include "py/optimization/calibration_dispatch.hpp"
#include "py/pricingengines/tree_cap_floor_engine.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

// A const at namespace scope has internal linkage by default; the extern declaration in the header
// is what makes this one visible to other bindings, so the header must stay included here. The
// pointer is initialised from a literal at compile time, so it can be used during start-up in any
// order.
const char* const HELPER_CALIBRATION_ERROR_DOC = R"(calibration_error($self)
--

Return the error between the market and model values.

The value is meaningful once a calibration has installed a pricing engine on
the helper; the comparison follows the helper's error type.

Returns:
    float: The calibration error under the configured error type.

Raises:
    OrvaneError: If the market or model valuation fails, or the implied
        volatility solve does.)";

namespace hull_white_binding {

// The first line, then "--" and a blank line, is the layout from which CPython takes a text
// signature. Changing that layout, or the leading name, makes inspect lose the signature and
// leaves the raw line in the help text.
constexpr const char* HULL_WHITE_DOC = R"(HullWhite(curve, a, sigma)
--

The one-factor Hull-White short-rate model.

The model is fitted to the term structure it is built on. A calibration
overwrites a and sigma in place, so the getters read the fitted values
afterwards.)";

constexpr const char* A_DOC = R"(a($self)
--

Return the mean-reversion speed.

Returns:
    float: The current value of a, read as the first calibrated-model
        parameter.)";

// The parameter order, a then sigma, is also the order of the fix_parameters mask: [True, False]
// holds a and fits sigma, while [False, True] does the reverse.
constexpr const char* SIGMA_DOC = R"(sigma($self)
--

Return the short-rate volatility.

Returns:
    float: The current value of sigma, read as the second calibrated-model
        parameter.)";

constexpr const char* R0_DOC = R"(r0($self)
--

Return the fitted initial short rate.

Returns:
    float: The short rate r0 implied by the fitted term structure.)";

// The signature line is plain text that nothing here ties to the C++ function, so a change to the
// parameters of calibrate has to be repeated in it by hand.
constexpr const char* CALIBRATE_DOC =
    R"(calibrate($self, helpers, method, end_criteria, fix_reversion, *, constraint=None, weights=None, fix_parameters=None)
--

Fit a and sigma to the helpers and write them back.

One Jamshidian swaption engine is built on this model and installed on every
helper, so that all swaptions price through the same analytic engine the
optimizer drives.

Args:
    helpers (list[SwaptionHelper]): The calibration instruments; must not be
        empty.
    method: The optimization method (LevenbergMarquardt, Simplex,
        ConjugateGradient, SteepestDescent, DifferentialEvolution,
        ParticleSwarm, HybridSimulatedAnnealing or Firefly).
    end_criteria (EndCriteria): The stopping rule.
    fix_reversion (bool): True pins a and frees only sigma; False leaves
        both free.
    constraint (NoConstraint | PositiveConstraint | BoundaryConstraint |
        CompositeConstraint | None): An additional constraint on the
        parameters.
    weights (list[float] | None): One weight per helper; None weighs every
        helper 1.
    fix_parameters (list[bool] | None): A fixed-parameter mask in a, sigma
        order; cannot be combined with fix_reversion=True.

Raises:
    OrvaneError: If helpers is empty, "calibration helpers must share
        settings" for helpers whose indexes are on two Settings objects,
        "model and calibration helpers must share settings" for helpers on
        another Settings object than the one the model's curve follows (a
        curve over helpers pricing on it), both before any helper takes the
        engine, or if the optimization itself fails.)";

// Differs from the swaption calibration in its helper type and in time_steps, which sits before
// the keyword-only marker and is therefore required.
constexpr const char* CALIBRATE_CAPS_DOC =
    R"(calibrate_caps($self, helpers, method, end_criteria, fix_reversion, time_steps, *, constraint=None, weights=None, fix_parameters=None)
--

Fit a and sigma to the cap helpers and write them back.

One TreeCapFloorEngine of time_steps steps is built on this model and
installed on every helper (replacing the engine each had), so that all caps
price on the same tree the optimizer drives.

Args:
    helpers (list[CapHelper]): The calibration instruments; must not be
        empty.
    method: The optimization method (LevenbergMarquardt, Simplex,
        ConjugateGradient, SteepestDescent, DifferentialEvolution,
        ParticleSwarm, HybridSimulatedAnnealing or Firefly).
    end_criteria (EndCriteria): The stopping rule.
    fix_reversion (bool): True pins a and frees only sigma; False leaves
        both free.
    time_steps (int): The tree's time steps, positive.
    constraint (NoConstraint | PositiveConstraint | BoundaryConstraint |
        CompositeConstraint | None): An additional constraint on the
        parameters.
    weights (list[float] | None): One weight per helper; None weighs every
        helper 1.
    fix_parameters (list[bool] | None): A fixed-parameter mask in a, sigma
        order; cannot be combined with fix_reversion=True.

Raises:
    OrvaneError: If time_steps is 0, helpers is empty, "calibration
        helpers must share settings" for helpers whose indexes are on two
        Settings objects, "model and calibration helpers must share
        settings" for helpers on another Settings object than the one the
        model's curve follows (both before any helper takes the engine), a
        helper has expired or the optimization itself fails; the parameters
        are then left as they were.)";

constexpr const char* DISCOUNT_BOND_OPTION_DOC =
    R"(discount_bond_option($self, option_type, strike, maturity, bond_maturity)
--

Price a European option on a zero-coupon bond.

Args:
    option_type (OptionType): Call or put.
    strike (float): The option strike, as a bond price.
    maturity (float): The option expiry, as a time in years.
    bond_maturity (float): The maturity of the underlying zero-coupon bond,
        as a time in years.

Returns:
    float: The option price.

Raises:
    OrvaneError: If the fitted curve is not linked or the arguments are
        rejected by the underlying Black formula.)";

constexpr const char* SWAPTION_HELPER_DOC =
    R"(SwaptionHelper(maturity, length, volatility, index, fixed_leg_tenor, fixed_leg_day_counter, floating_leg_day_counter, curve, error_type, nominal)
--

A co-terminal swaption calibration instrument.

It builds its own European swaption from the maturity, length and index, so
no swap or swaption object is needed. The swaption is struck at the forward
on shifted-lognormal volatility with zero shift, takes the index's own
settlement days and compounds its averaging.

Args:
    maturity (Period): The time to the option's exercise.
    length (Period): The length of the underlying swap.
    volatility (float): The quoted Black volatility, held by the helper.
    index (IborIndex): The index of the floating leg.
    fixed_leg_tenor (Period): The tenor of the fixed-leg coupons.
    fixed_leg_day_counter (DayCounter): The accrual day count of the fixed
        leg.
    floating_leg_day_counter (DayCounter): The accrual day count of the
        floating leg.
    curve (YieldTermStructure): The discounting curve.
    error_type (CalibrationErrorType): How calibration_error() compares the
        market and model values.
    nominal (float): The swap's nominal.

Raises:
    OrvaneError: "helper and discount curve must share settings" when curve
        follows another Settings object than index.)";



PyHullWhite hull_white_new(CurveArg curve, double a, double sigma) {
    return PyHullWhite{HullWhite::make(curve.handle, a, sigma)};
}

// Each getter borrows the cell only until its return statement ends and reads the model anew, so a
// call after a calibration gives the fitted value and no borrow outlives the call.
double a(const PyHullWhite& self) { return self.model->borrow()->a(); }
double sigma(const PyHullWhite& self) { return self.model->borrow()->sigma(); }
double r0(const PyHullWhite& self) { return self.model->borrow()->r0(); }

// Both times are year fractions counted from the same origin, not a expiry and a remaining life:
// maturity 1.0 with bond_maturity 5.0 is a one-year option on a bond that has four years left at
// expiry.
double discount_bond_option(const PyHullWhite& self, PyOptionType option_type, double strike, double maturity,
                            double bond_maturity) {
    return self.model->borrow()->discount_bond_option(to_core(option_type), strike, maturity, bond_maturity);
}

using ConstraintOption = Opt<std::optional<PyObject*>>;
using WeightsOption = Opt<std::optional<std::vector<double>>>;
using MaskOption = Opt<std::optional<std::vector<bool>>>;

// The shared tail of both calibrations: the options first, then the engine
// (built by make_engine), then every helper gets it, then the method runs.
// The order is what callers rely on: option errors leave everything as it
// was, an engine error leaves the helpers untouched, and a method of the
// wrong class is reported with the new engine already installed.
template <class Helper, class MakeEngine>
void calibrate_with(PyHullWhite& self, const std::vector<Ref<Helper>>& helpers, PyObject* method,
                    const PyEndCriteria& end_criteria, bool fix_reversion, const ConstraintOption& constraint,
                    WeightsOption weights, MaskOption fix_parameters, MakeEngine&& make_engine) {
    // An absent constraint becomes a null pointer, while absent weights and mask stay empty
    // optionals. fix_reversion goes in together with the mask so that the forbidden combination of
    // the two is refused here, before any helper or the model is touched.
    CalibrationOptions options =
        calibration_options(constraint.or_none().value_or(nullptr), std::move(weights).or_none(),
                            std::move(fix_parameters).or_none(), fix_reversion);
    // The list keeps the order of helpers because weights are matched by position: with weights
    // [1.0, 0.5] the second helper passed from Python is the one that gets 0.5.
    std::vector<std::shared_ptr<CalibrationHelper>> instruments;
    instruments.reserve(helpers.size());
    for (const Ref<Helper>& helper : helpers) instruments.push_back(helper->inner);
    // refused before the engine is made or any helper takes it
    calibrate_detail::require_shared_settings(self.model, instruments);
    // A single engine serves the whole list. It is built on the shared model, not on a snapshot of
    // it, so the prices follow the parameters as the optimizer moves them.
    const auto engine = make_engine();
    // The previous engines are replaced and not put back, even when the optimization below fails.
    for (const Ref<Helper>& helper : helpers) helper->inner->set_pricing_engine(engine);
    // The callback moves the options out, so it can be run only once per call. The result of the
    // fit is dropped because the fitted values are read from the model itself. No borrow of the
    // model is held here across the run; the core calibration receives the cell.
    with_method(method, [&](OptimizationMethod& m) {
        (void)orvane::calibrate(self.model, instruments, m, end_criteria.inner, std::move(options.constraint),
                        std::move(options.weights), std::move(options.fix_parameters));
    });
}

// The engine lambda captures self by reference, which is fine because calibrate_with calls it
// before returning and does not store it. Weights and mask are moved on, since the shared tail
// takes them by value.
void calibrate(PyHullWhite& self, std::vector<Ref<PySwaptionHelper>> helpers, PyObject* method,
               const PyEndCriteria& end_criteria, bool fix_reversion, ConstraintOption constraint,
               WeightsOption weights, MaskOption fix_parameters) {
    calibrate_with(self, helpers, method, end_criteria, fix_reversion, constraint, std::move(weights),
                   std::move(fix_parameters), [&] { return JamshidianSwaptionEngine::make(self.model); });
}

// time_steps is used only when the lambda runs, after the options and the settings have been
// checked. A call with both a bad mask and a bad step count therefore reports the mask. The step
// count is fixed in the engine, so a different one needs a new calibration.
void calibrate_caps(PyHullWhite& self, std::vector<Ref<PyCapHelper>> helpers, PyObject* method,
                    const PyEndCriteria& end_criteria, bool fix_reversion, std::size_t time_steps,
                    ConstraintOption constraint, WeightsOption weights, MaskOption fix_parameters) {
    calibrate_with(self, helpers, method, end_criteria, fix_reversion, constraint, std::move(weights),
                   std::move(fix_parameters), [&] { return TreeCapFloorEngine::make(self.model, time_steps); });
}

// The two leg day counters are adjacent and of one type, fixed before floating, so a mix-up would
// compile and silently change the accruals.
PySwaptionHelper swaption_helper_new(const PyPeriod& maturity, const PyPeriod& length, double volatility,
                                     const PyIborIndex& index, const PyPeriod& fixed_leg_tenor,
                                     const PyDayCounter& fixed_leg_day_counter,
                                     const PyDayCounter& floating_leg_day_counter, CurveArg curve,
                                     PyCalibrationErrorType error_type, double nominal) {
    // the helper owns its quote: nothing outside can move the volatility
    Handle<Quote> quote(SimpleQuote::make(volatility));
    // The arguments after nominal cannot be set from Python. Two are left empty for the core
    // helper to fill in, and a shift of 0.0 reduces the shifted-lognormal model to the plain Black
    // one: a forward of 0.03 enters as 0.03 + 0.0.
    return PySwaptionHelper{SwaptionHelper::make(
        maturity.inner, length.inner, std::move(quote), index.inner, fixed_leg_tenor.inner,
        fixed_leg_day_counter.inner, floating_leg_day_counter.inner, std::move(curve.handle), to_core(error_type),
        nominal, std::nullopt, std::nullopt, VolatilityType::ShiftedLognormal, 0.0)};
}

// Prices with whatever engine was installed last, so after two calibrations on different models
// the error refers to the second one.
double calibration_error(PySwaptionHelper& self) { return self.inner->calibration_error(); }

}  // namespace hull_white_binding

// The two calibrations take the object exclusively because they change it through a non-const
// self; the getters and the bond option take it const and keep the default borrow. A new method
// that writes to the model should follow the calibrations.
PyTypeObject* PyHullWhite::create_type() {
    namespace b = hull_white_binding;
    return ClassBuilder<PyHullWhite>(b::HULL_WHITE_DOC)
        .init<&b::hull_white_new>()
        .method<&b::a>(b::A_DOC)
        .method<&b::sigma>(b::SIGMA_DOC)
        .method<&b::r0>(b::R0_DOC)
        .method<&b::calibrate, Borrow::Exclusive>(b::CALIBRATE_DOC)
        .method<&b::calibrate_caps, Borrow::Exclusive>(b::CALIBRATE_CAPS_DOC)
        .method<&b::discount_bond_option>(b::DISCOUNT_BOND_OPTION_DOC)
        .create();
}

// No method for changing the quote is registered, so a new volatility means a new helper. The
// error method is exclusive to match its non-const self.
PyTypeObject* PySwaptionHelper::create_type() {
    namespace b = hull_white_binding;
    return ClassBuilder<PySwaptionHelper>(b::SWAPTION_HELPER_DOC)
        .init<&b::swaption_helper_new>()
        .method<&b::calibration_error, Borrow::Exclusive>(HELPER_CALIBRATION_ERROR_DOC)
        .create();
}

}  // namespace orvane::py
