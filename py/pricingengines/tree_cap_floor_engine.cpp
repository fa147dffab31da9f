/*
 * Binds a Hull-White tree engine for caps, and a calibration helper that compares a cap's quoted
 * price with its model price. An engine is built from a step count or from a list of times, then
 * installed on a helper with set_tree_engine, which has to happen before model_value can return a
 * price. The helper's mandatory_times can supply the list for a grid that fits its cap. Apart from
 * the check on grid times, the functions forward to the core objects inside the wrappers.
 */
#include "py/pricingengines/tree_cap_floor_engine.hpp"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/math/time_grid.hpp"
#include "py/indexes/ibor_index.hpp"
#include "py/models/calibration_error_type.hpp"
#include "py/models/hull_white.hpp"
#include "py/quotes/simple_quote.hpp"
#include "py/termstructures/volatility_type.hpp"
#include "py/termstructures/yield_term_structure.hpp"
#include "py/time/date.hpp"
#include "py/time/day_counter.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace tree_cap_floor_engine_binding {

// The step count covers the span up to the last payment, so the time step grows with the cap: 200
// steps over about 5 years are roughly 0.025 years each, over 10 years twice that.
constexpr const char* ENGINE_DOC = R"(TreeCapFloorEngine(model, time_steps)
--

A Hull-White trinomial-tree engine for caps, floors, collars and cap helpers.

The engine follows its model: recalibrating the HullWhite object changes
later prices. It values each caplet still to fix at par on the model's
curve and reads no forwarding curve of the index: a cap on an index
forwarding off another curve prices as one on the model's curve (a 3.5%
5-year cap on 6M Euribor forwarding 50bp above a flat 3% model curve,
Hull-White a = 0.1, sigma = 0.01, 200 steps: 0.0124680149 either way).

Build an engine on a tree of time_steps steps to the last payment.

Args:
    model (HullWhite): The short-rate model.
    time_steps (int): The number of tree steps, positive.

Raises:
    OrvaneError: If time_steps is 0 ("timeSteps must be positive").)";
// Order and repeats in the list do not matter. Times of 1.0, 0.5 and 0.5 give a grid that starts
// at 0 and passes through 0.5 and 1.0.
constexpr const char* WITH_TIME_GRID_DOC = R"(with_time_grid(model, times)
--

Build an engine on a tree through the given times.

Args:
    model (HullWhite): The short-rate model.
    times (list[float]): The times the grid must hold, in years; sorted and
        merged into a grid starting at 0.

Returns:
    TreeCapFloorEngine: The engine.

Raises:
    OrvaneError: If times is empty, holds a negative or non-finite time, or
        holds only zeros.)";

PyTreeCapFloorEngine engine_new(const PyHullWhite& model, std::size_t time_steps) {
    return PyTreeCapFloorEngine{TreeCapFloorEngine::make(model.model, time_steps)};
}

// Checks the list before a grid is built, so bad times end in one clear message. The model is
// shared with the engine, as in engine_new.
PyTreeCapFloorEngine with_time_grid(const PyHullWhite& model, std::vector<double> times) {
    // negative zero counts as zero
    bool usable = !times.empty();
    // Starts with usable false for an empty list, and the loop is then skipped. For 0.5, -1.0, 2.0
    // the second time turns usable false and the third pass leaves at the break, so a later good
    // time cannot overwrite the failure.
    for (const double t : times) {
        if (!usable) break;
        // Both tests are needed: positive infinity passes t >= 0.0 and is stopped by isfinite,
        // while -1.0 is finite and is stopped by the comparison.
        usable = std::isfinite(t) && t >= 0.0;
    }
    // A list of zeros alone gets past this point, since 0.0 is finite and not negative; its
    // refusal comes from the core calls below.
    if (!usable) throw_plain_error("grid times must be finite, non-negative and nonempty");
    const TimeGrid grid = TimeGrid::from_mandatory_times(times);
    // Hands over the finished grid's times, which include the starting 0, rather than the caller's
    // raw list.
    return PyTreeCapFloorEngine{TreeCapFloorEngine::with_time_grid(model.model, grid.times())};
}

constexpr const char* CAP_HELPER_DOC =
    R"(CapHelper(length, volatility, index, fixed_leg_frequency, fixed_leg_day_counter, include_first_swaplet, curve, error_type, volatility_type, shift=0.0)
--

An at-the-money cap quoted by one flat volatility, to calibrate Hull-White.

The strike is the fair rate of the matching fixed-for-floating swap on the
current curve. The market value is the cap's Black (or, for normal
volatilities, Bachelier) price at the quoted volatility; the model value is
its price under the engine installed by set_tree_engine() or
HullWhite.calibrate_caps().

Args:
    length (Period): The cap's length, at least one unit.
    volatility (SimpleQuote): The quoted flat volatility, read live.
    index (IborIndex): The index of the capped coupons.
    fixed_leg_frequency (Frequency): The fixed-leg frequency of the swap
        that sets the strike.
    fixed_leg_day_counter (DayCounter): The fixed-leg day count of that swap.
    include_first_swaplet (bool): Whether the first caplet is kept.
    curve (YieldTermStructure): The forwarding and discounting curve.
    error_type (CalibrationErrorType): How calibration_error() compares the
        market and model values.
    volatility_type (VolatilityType): ShiftedLognormal or Normal quotes.
    shift (float): The lognormal shift; 0.0 for normal quotes.

Raises:
    OrvaneError: If the length is not positive, the shift is not finite or a
        normal helper has a shift, or the quoted volatility is negative or
        not finite; "helper and discount curve must share settings" when
        curve follows another Settings object than index.)";
constexpr const char* BLACK_PRICE_DOC = R"(black_price($self, volatility)
--

Price the helper's cap at a flat volatility of the helper's type.

Args:
    volatility (float): The flat volatility, finite and non-negative.

Returns:
    float: The Black (or Bachelier) cap price.

Raises:
    OrvaneError: For a negative or non-finite volatility, an expired helper,
        or when the cap cannot be built or priced.)";
constexpr const char* MODEL_VALUE_DOC = R"(model_value($self)
--

Price the helper's cap under its installed engine.

Returns:
    float: The model price of the cap.

Raises:
    OrvaneError: Without an engine ("no model pricing engine set on the cap
        helper"), for an expired helper, or when the pricing fails.)";
// Keeping the price between calls means the helper changes when it is read, which is why this
// method is registered with an exclusive borrow.
constexpr const char* MARKET_VALUE_DOC = R"(market_value($self)
--

Return black_price() at the quoted volatility, kept until the quote moves.

Returns:
    float: The market price of the cap.

Raises:
    OrvaneError: For an expired helper, or as black_price().)";
// The starts are followed by the ends, so the list is neither sorted nor free of repeats. Two
// half-year caplets starting at 0.5 and 1.0 give 0.5, 1.0, 1.0, 1.5, which with_time_grid accepts
// as it stands.
constexpr const char* MANDATORY_TIMES_DOC = R"(mandatory_times($self)
--

Return the times a tree grid must hold to price the helper's cap.

Returns:
    list[float]: The caplets' start times, then their end times, in years
        from the curve's reference date.

Raises:
    OrvaneError: If the cap cannot be built.)";
constexpr const char* SET_TREE_ENGINE_DOC = R"(set_tree_engine($self, engine)
--

Install the engine model_value() prices with, replacing any previous one.

Nothing compares the model's curve with the helper's Settings: the cap is
built on the helper's index and curve, the tree runs on the model's curve,
and a model's curve following another Settings object (one over helpers
pricing on it) moves model_value() with that object's evaluation date,
with no error raised.

Args:
    engine (TreeCapFloorEngine): The engine, shared, not copied.)";

// The volatility and curve come in by value and their handles are moved into the helper; the
// length, index and day counter are borrowed by const reference and left untouched.
PyCapHelper cap_helper_new(const PyPeriod& length, QuoteArg volatility, const PyIborIndex& index,
                           PyFrequency fixed_leg_frequency, const PyDayCounter& fixed_leg_day_counter,
                           bool include_first_swaplet, CurveArg curve, PyCalibrationErrorType error_type,
                           PyVolatilityType volatility_type, Opt<double> shift) {
    // An omitted shift becomes 0.0, the value a normal-volatility helper needs. Other combinations
    // are judged by try_new, not here.
    return PyCapHelper{CapHelper::try_new(length.inner, std::move(volatility.handle), index.inner,
                                          frequency_to_inner(fixed_leg_frequency), fixed_leg_day_counter.inner,
                                          include_first_swaplet, std::move(curve.handle), to_core(error_type),
                                          to_core(volatility_type), shift.value_or(0.0))};
}

double black_price(const PyCapHelper& self, double volatility) { return self.inner->black_price(volatility); }
double model_value(const PyCapHelper& self) { return self.inner->model_value(); }
double market_value(PyCapHelper& self) { return self.inner->market_value(); }
std::vector<double> mandatory_times(const PyCapHelper& self) { return self.inner->mandatory_times(); }
// Stores the shared engine pointer, so one engine can serve several helpers and a recalibrated
// model shows in all of them. A second call replaces the first engine.
void set_tree_engine(PyCapHelper& self, const PyTreeCapFloorEngine& engine) {
    self.inner->set_pricing_engine(engine.engine);
}
// Needs an installed engine, because it sets the model value against the market value. It takes a
// non-const helper, as market_value does.
double calibration_error(PyCapHelper& self) { return self.inner->calibration_error(); }

}  // namespace tree_cap_floor_engine_binding

PyTypeObject* PyTreeCapFloorEngine::create_type() {
    namespace b = tree_cap_floor_engine_binding;
    return ClassBuilder<PyTreeCapFloorEngine>(b::ENGINE_DOC)
        .init<&b::engine_new>()
        .static_method<&b::with_time_grid>(b::WITH_TIME_GRID_DOC)
        .create();
}

PyTypeObject* PyCapHelper::create_type() {
    namespace b = tree_cap_floor_engine_binding;
    // The three methods that take a non-const PyCapHelper ask for Borrow::Exclusive; those with a
    // const one use the default. Keep the two in step when a method starts or stops changing the
    // helper. The calibration error text comes from an included header.
    return ClassBuilder<PyCapHelper>(b::CAP_HELPER_DOC)
        .init<&b::cap_helper_new>()
        .method<&b::black_price>(b::BLACK_PRICE_DOC)
        .method<&b::model_value>(b::MODEL_VALUE_DOC)
        .method<&b::market_value, Borrow::Exclusive>(b::MARKET_VALUE_DOC)
        .method<&b::mandatory_times>(b::MANDATORY_TIMES_DOC)
        .method<&b::set_tree_engine, Borrow::Exclusive>(b::SET_TREE_ENGINE_DOC)
        .method<&b::calibration_error, Borrow::Exclusive>(HELPER_CALIBRATION_ERROR_DOC)
        .create();
}

}  // namespace orvane::py
