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

constexpr const char* ENGINE_DOC = R"(TreeCapFloorEngine(model, time_steps)
--

)";
constexpr const char* WITH_TIME_GRID_DOC = R"(with_time_grid(model, times)
--

)";

PyTreeCapFloorEngine engine_new(const PyHullWhite& model, std::size_t time_steps) {
    return PyTreeCapFloorEngine{TreeCapFloorEngine::make(model.model, time_steps)};
}

PyTreeCapFloorEngine with_time_grid(const PyHullWhite& model, std::vector<double> times) {
    // negative zero counts as zero
    bool usable = !times.empty();
    for (const double t : times) {
        if (!usable) break;
        usable = std::isfinite(t) && t >= 0.0;
    }
    if (!usable) throw_plain_error("grid times must be finite, non-negative and nonempty");
    const TimeGrid grid = TimeGrid::from_mandatory_times(times);
    return PyTreeCapFloorEngine{TreeCapFloorEngine::with_time_grid(model.model, grid.times())};
}

constexpr const char* CAP_HELPER_DOC =
    R"(CapHelper(length, volatility, index, fixed_leg_frequency, fixed_leg_day_counter, include_first_swaplet, curve, error_type, volatility_type, shift=0.0)
--

)";
constexpr const char* BLACK_PRICE_DOC = R"(black_price($self, volatility)
--

)";
constexpr const char* MODEL_VALUE_DOC = R"(model_value($self)
--

)";
constexpr const char* MARKET_VALUE_DOC = R"(market_value($self)
--

)";
constexpr const char* MANDATORY_TIMES_DOC = R"(mandatory_times($self)
--

)";
constexpr const char* SET_TREE_ENGINE_DOC = R"(set_tree_engine($self, engine)
--

)";
constexpr const char* CALIBRATION_ERROR_DOC = R"(calibration_error($self)
--

)";

PyCapHelper cap_helper_new(const PyPeriod& length, QuoteArg volatility, const PyIborIndex& index,
                           PyFrequency fixed_leg_frequency, const PyDayCounter& fixed_leg_day_counter,
                           bool include_first_swaplet, CurveArg curve, PyCalibrationErrorType error_type,
                           PyVolatilityType volatility_type, Opt<double> shift) {
    return PyCapHelper{CapHelper::try_new(length.inner, std::move(volatility.handle), index.inner,
                                          frequency_to_inner(fixed_leg_frequency), fixed_leg_day_counter.inner,
                                          include_first_swaplet, std::move(curve.handle), to_core(error_type),
                                          to_core(volatility_type), shift.value_or(0.0))};
}

double black_price(const PyCapHelper& self, double volatility) { return self.inner->black_price(volatility); }
double model_value(const PyCapHelper& self) { return self.inner->model_value(); }
double market_value(PyCapHelper& self) { return self.inner->market_value(); }
std::vector<double> mandatory_times(const PyCapHelper& self) { return self.inner->mandatory_times(); }
void set_tree_engine(PyCapHelper& self, const PyTreeCapFloorEngine& engine) {
    self.inner->set_pricing_engine(engine.engine);
}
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
    return ClassBuilder<PyCapHelper>(b::CAP_HELPER_DOC)
        .init<&b::cap_helper_new>()
        .method<&b::black_price>(b::BLACK_PRICE_DOC)
        .method<&b::model_value>(b::MODEL_VALUE_DOC)
        .method<&b::market_value, Borrow::Exclusive>(b::MARKET_VALUE_DOC)
        .method<&b::mandatory_times>(b::MANDATORY_TIMES_DOC)
        .method<&b::set_tree_engine, Borrow::Exclusive>(b::SET_TREE_ENGINE_DOC)
        .method<&b::calibration_error, Borrow::Exclusive>(b::CALIBRATION_ERROR_DOC)
        .create();
}

}  // namespace orvane::py
