/*
 * Binds the core Bates model to Python: construction from a process, reads of single parameters,
 * the whole vector in and out, and calibration. Apart from the constructor, the bound functions
 * work through self.model, the shared cell that engines built on the model also hold, with borrow
 * for reading and borrow_mut for writing. A calibration runs in a fixed order: the options are
 * read, the engine is built, the method object is resolved, the helpers take the engine, and only
 * then does the optimizer move the parameters. create_type pairs each function with its docstring.
 */
#include "py/models/bates_model.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/optimization/method.hpp"
#include "core/models/calibrate.hpp"
#include "core/pricingengines/vanilla/bates_engine.hpp"
#include "py/models/heston_model_helper.hpp"
#include "py/models/heston_parameter_docs.hpp"
#include "py/optimization/calibration_controls.hpp"
#include "py/optimization/calibration_dispatch.hpp"
#include "py/processes/bates_process.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace bates_model_binding {

constexpr const char* CLASS_DOC = R"(BatesModel(process)
--

Eight-parameter Bates model retaining the original observable market.

Heston stochastic variance with lognormal jumps of constant intensity. The
parameters theta, kappa, sigma, rho, v0, nu, delta and lambda are copied
from the process; the model follows the process's spot quote and curves.
Every engine built on it shares its one core model.

Args:
    process (BatesProcess): The process the parameters and market come
        from.

Raises:
    OrvaneError: If the process's parameters fail the Bates checks of
        set_params.)";

using namespace heston_parameter_docs;

constexpr const char* NU_DOC = R"(nu($self)
--

Return the mean of the logarithmic jump.

Returns:
    float: The current nu.)";

constexpr const char* DELTA_DOC = R"(delta($self)
--

Return the standard deviation of the logarithmic jump.

Returns:
    float: The current delta.)";

// The trailing underscore is needed because lambda is a reserved word in Python, so model.lambda()
// would not parse; in C++ the plain name is free.
constexpr const char* LAMBDA_DOC = R"(lambda_($self)
--

Return the Poisson jump intensity.

Returns:
    float: The current lambda.)";

constexpr const char* PARAMS_DOC = R"(params($self)
--

Return the eight parameters.

Returns:
    list[float]: theta, kappa, sigma, rho, v0, nu, delta, lambda, in this
        order.)";

constexpr const char* SET_PARAMS_DOC = R"(set_params($self, params)
--

Replace all eight parameters at once.

The whole vector is checked before anything changes; on success every
engine built on the model prices with the new values.

Args:
    params (list[float]): theta, kappa, sigma, rho, v0, nu, delta, lambda.

Raises:
    OrvaneError: "Bates model requires eight parameters", "Bates parameters
        must be finite", "Bates theta, kappa, sigma and v0 must be
        positive", "Bates rho must lie in [-1, 1]", "Bates delta and lambda
        must be non-negative" or "Bates jump compensation is not
        representable", the first that applies.)";

// The default shown here is applied by value_or(144) in calibrate, so the two numbers have to
// change together.
constexpr const char* CALIBRATE_DOC =
    R"(calibrate($self, helpers, method, end_criteria, integration_order=144, *, constraint=None, weights=None, fix_parameters=None)
--

Fit the eight parameters with the Bates engine.

One engine is built on this model and, once the method is accepted,
installed on every helper, where it stays after the call.

Args:
    helpers (list[HestonModelHelper]): The calibration instruments; must not
        be empty.
    method: The optimization method (LevenbergMarquardt, Simplex,
        ConjugateGradient, SteepestDescent, DifferentialEvolution,
        ParticleSwarm, HybridSimulatedAnnealing or Firefly).
    end_criteria (EndCriteria): The stopping rule.
    integration_order (int): The Gauss-Laguerre order, 1 to 192.
    constraint (NoConstraint | PositiveConstraint | BoundaryConstraint |
        CompositeConstraint | None): An additional constraint on the
        parameters; the model's own always applies.
    weights (list[float] | None): One weight per helper; None or an empty
        list weighs every helper 1.
    fix_parameters (list[bool] | None): A mask of eight flags in the order
        of params(), True keeping that parameter; None or an empty list
        frees all eight.

Raises:
    OrvaneError: "Bates integration order must be in 1..=192" (nothing
        changes), "calibration helpers must share settings" for helpers on
        two Settings objects, "model and calibration helpers must share
        settings" for helpers on another Settings object than the one the
        process's curves follow (no helper takes the engine), no helpers,
        weights or a mask that do not fit, or a failed optimization (the
        parameters are restored).
    TypeError: For a method or constraint of another class; the helpers
        are then untouched.)";

PyBatesModel model_new(const PyBatesProcess& process) { return {BatesModel::make(process.inner)}; }

double theta(const PyBatesModel& self) { return self.model->borrow()->theta(); }
double kappa(const PyBatesModel& self) { return self.model->borrow()->kappa(); }
double sigma(const PyBatesModel& self) { return self.model->borrow()->sigma(); }
double rho(const PyBatesModel& self) { return self.model->borrow()->rho(); }
double v0(const PyBatesModel& self) { return self.model->borrow()->v0(); }
double nu(const PyBatesModel& self) { return self.model->borrow()->nu(); }
double delta(const PyBatesModel& self) { return self.model->borrow()->delta(); }
double lambda(const PyBatesModel& self) { return self.model->borrow()->lambda(); }

std::vector<double> params(const PyBatesModel& self) {
    const Array values = self.model->borrow()->store().params();
    return std::vector<double>(values.begin(), values.end());
}

// The binding makes no length or range check of its own: a vector of seven values travels to the
// core call and is refused there, before a parameter is replaced.
void set_params(PyBatesModel& self, std::vector<double> values) {
    self.model->borrow_mut()->set_params(Array(std::move(values)));
}

void calibrate(PyBatesModel& self, std::vector<Ref<PyHestonModelHelper>> helpers, PyObject* method,
               const PyEndCriteria& end_criteria, Opt<std::size_t> integration_order,
               Opt<std::optional<PyObject*>> constraint, Opt<std::optional<std::vector<double>>> weights,
               Opt<std::optional<std::vector<bool>>> fix_parameters) {
    // An omitted constraint and an explicit None both end as nullptr. Reading the options first
    // means that a bad constraint raises before an engine exists or a helper has been touched.
    CalibrationOptions options = calibration_options(constraint.or_none().value_or(nullptr),
                                                     std::move(weights).or_none(),
                                                     std::move(fix_parameters).or_none(), false);
    // The engine is built on the cell this model holds, not on a copy, so it prices with each
    // parameter set the optimizer tries. An order out of range, such as 193, raises here while the
    // helpers still have their old engines.
    const std::shared_ptr<PricingEngine> engine = BatesEngine::make(self.model, integration_order.value_or(144));
    // unlike the Heston calibrations, the engine goes on the helpers only once
    // the method object has been accepted
    with_method(method, [&](OptimizationMethod& m) {
        // Runs inside the callback, so a refused method does not get this far. The model's
        // settings go along because helpers on another Settings object have to be turned down
        // before one of them takes the engine.
        const auto instruments = install_engine(helpers, engine, calibrate_detail::model_settings(self.model));
        // The result is dropped since the fit is left in the model itself. The options are moved
        // out here, so this body can run only once per call.
        guarded_date_call([&] {
            (void)orvane::calibrate(self.model, instruments, m, end_criteria.inner, std::move(options.constraint),
                                    std::move(options.weights), std::move(options.fix_parameters));
        });
    });
}

}  // namespace bates_model_binding

PyTypeObject* PyBatesModel::create_type() {
    namespace b = bates_model_binding;
    // Exclusive goes to the two methods that change the model, the ones taking PyBatesModel&
    // without const; the others keep the builder's default.
    constexpr Borrow X = Borrow::Exclusive;
    // b::THETA_DOC to b::V0_DOC are not declared in that namespace itself; qualified lookup finds
    // them through its using-directive for heston_parameter_docs. A constant of the same name
    // added to the namespace would hide the shared text.
    return ClassBuilder<PyBatesModel>(b::CLASS_DOC)
        .init<&b::model_new>()
        .method<&b::theta>(b::THETA_DOC)
        .method<&b::kappa>(b::KAPPA_DOC)
        .method<&b::sigma>(b::SIGMA_DOC)
        .method<&b::rho>(b::RHO_DOC)
        .method<&b::v0>(b::V0_DOC)
        .method<&b::nu>(b::NU_DOC)
        .method<&b::delta>(b::DELTA_DOC)
        .method<&b::lambda>(b::LAMBDA_DOC)
        .method<&b::params>(b::PARAMS_DOC)
        .method<&b::set_params, X>(b::SET_PARAMS_DOC)
        .method<&b::calibrate, X>(b::CALIBRATE_DOC)
        .create();
}

}  // namespace orvane::py
