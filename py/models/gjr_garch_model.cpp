/*
 * Exposes the GJR-GARCH core model to Python: seeded from a process, readable value by value or as
 * a vector, and fitted to Heston helpers. The state is the core cell behind self.model, which
 * engines built on the model hold too, so set_params and a calibration reach them without a
 * rebuild. A parameter change makes the core swap its process for a new one, so a process handed
 * out earlier stays as it was. Calibration reads the options, builds the engine, resolves the
 * method, installs the engine on the helpers and then optimizes, in that order.
 */
#include "py/models/gjr_garch_model.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/math/array.hpp"
#include "core/models/calibrate.hpp"
#include "core/pricingengines/vanilla/analytic_gjr_garch_engine.hpp"
#include "py/models/heston_model_helper.hpp"
#include "py/optimization/calibration_controls.hpp"
#include "py/optimization/calibration_dispatch.hpp"
#include "py/processes/gjr_garch_process.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace gjr_garch_model_binding {

// ---- docstrings ------------------------------------------------------------------

constexpr const char* MODEL_DOC = R"(GJRGARCHModel(process)
--

Six-parameter GJR-GARCH model retaining live spot and yield curves)";

// The parameter numbers quoted in these six docstrings are positions in params(), set_params and
// the fix_parameters mask alike, so a reordering in the core has to be carried through all of
// them.
constexpr const char* OMEGA_DOC = R"(omega($self)
--

Return the daily variance intercept.

Returns:
    float: Parameter 0 of params().)";

constexpr const char* ALPHA_DOC = R"(alpha($self)
--

Return the squared-innovation coefficient.

Returns:
    float: Parameter 1 of params().)";

constexpr const char* BETA_DOC = R"(beta($self)
--

Return the lagged-variance coefficient.

Returns:
    float: Parameter 2 of params().)";

constexpr const char* GAMMA_DOC = R"(gamma($self)
--

Return the asymmetric-innovation coefficient.

Returns:
    float: Parameter 3 of params().)";

constexpr const char* LAMBDA_DOC = R"(lambda_($self)
--

Return the innovation risk premium.

Returns:
    float: Parameter 4 of params().)";

constexpr const char* DAILY_VARIANCE_DOC = R"(daily_variance($self)
--

Return the initial daily variance.

Returns:
    float: Parameter 5 of params().)";

constexpr const char* PARAMS_DOC = R"(params($self)
--

Return the six parameters.

Returns:
    list[float]: omega, alpha, beta, gamma, lambda and the daily variance,
        in this order (daily units).)";

constexpr const char* SET_PARAMS_DOC = R"(set_params($self, params)
--

Replace all six parameters at once.

The model builds a new FullTruncation process from them and notifies the
engines built on it; process objects taken earlier keep their parameters.

Args:
    params (Sequence[float]): omega, alpha, beta, gamma, lambda and the daily
        variance, in this order.

Raises:
    OrvaneError: "invalid GJR-GARCH model parameters" for a vector that is
        not six long or that the model's constraint rejects; the model is
        then unchanged.)";

constexpr const char* PROCESS_DOC = R"(process($self)
--

Return the model's current process.

The object shares the model's current process: FullTruncation, the model's
parameters at the time of the call and the live spot quote and curves. A
later parameter change gives the model a new process and leaves this one as
it is.

Returns:
    GJRGARCHProcess: The current process, shared.)";

constexpr const char* CALIBRATE_DOC =
    R"(calibrate($self, helpers, method, end_criteria, *, constraint=None, weights=None, fix_parameters=None)
--

Fit the six parameters to the helpers through the analytic approximation.

One AnalyticGJRGARCHEngine is built on this model and installed on every
helper, in list order, once the method is known; the helpers keep it, so
their calibration_error() then measures this model. Each parameter set tried
rebuilds the model's process; on any failure the parameters and the process
the model had before the call are restored.

Args:
    helpers (list[HestonModelHelper]): The calibration instruments; must not
        be empty.
    method: The optimization method (LevenbergMarquardt, Simplex,
        ConjugateGradient, SteepestDescent, DifferentialEvolution,
        ParticleSwarm, HybridSimulatedAnnealing or Firefly).
    end_criteria (EndCriteria): The stopping rule.
    constraint (NoConstraint | PositiveConstraint | BoundaryConstraint |
        CompositeConstraint | None): An additional constraint on the
        parameters.
    weights (list[float] | None): One weight per helper; None weighs every
        helper 1.
    fix_parameters (list[bool] | None): Six flags in the order of params(),
        True keeping that parameter fixed.

Raises:
    TypeError: For a method or a constraint of another class; the helpers
        are then untouched.
    OrvaneError: "no instruments provided", "calibration helpers must share
        settings" for helpers on two Settings objects, "model and
        calibration helpers must share settings" for helpers on another
        Settings object than the one the process's curves follow (no helper
        takes the engine), a weight or mask mismatch, or the calibration's
        error.)";

// ---- GJRGARCHModel -----------------------------------------------------------------

PyGJRGARCHModel model_new(const PyGJRGARCHProcess& process) { return {GjrGarchModel::make(process.inner)}; }

double model_omega(const PyGJRGARCHModel& self) { return self.model->borrow()->omega(); }
double model_alpha(const PyGJRGARCHModel& self) { return self.model->borrow()->alpha(); }
double model_beta(const PyGJRGARCHModel& self) { return self.model->borrow()->beta(); }
double model_gamma(const PyGJRGARCHModel& self) { return self.model->borrow()->gamma(); }
double model_lambda(const PyGJRGARCHModel& self) { return self.model->borrow()->lambda(); }
// The core calls this value v0; here it is the daily variance, last in params() at index 5, and it
// is returned with no annualizing on the way out.
double model_daily_variance(const PyGJRGARCHModel& self) { return self.model->borrow()->v0(); }

// Copies the values out under a short borrow. The returned list is a snapshot, so changing an
// element does not reach the model until the list goes through set_params.
std::vector<double> model_params(const PyGJRGARCHModel& self) {
    const Array params = self.model->borrow()->store().params();
    return std::vector<double>(params.begin(), params.end());
}

// borrow_mut is needed because the core replaces both its parameters and its process in this one
// call. The length is not checked here: five values travel to the core, whose error comes back to
// the caller.
void model_set_params(PyGJRGARCHModel& self, std::vector<double> params) {
    self.model->borrow_mut()->set_params(Array(std::move(params)));
}

// Wraps the process the model holds at this moment. After p = m.process() and a successful
// m.set_params(...), p still has the old parameters, while a second m.process() returns an object
// with the new ones.
PyGJRGARCHProcess model_process(const PyGJRGARCHModel& self) { return {self.model->borrow()->process()}; }

void model_calibrate(PyGJRGARCHModel& self, std::vector<Ref<PyHestonModelHelper>> helpers, PyObject* method,
                     const PyEndCriteria& end_criteria, Opt<std::optional<PyObject*>> constraint,
                     Opt<std::optional<std::vector<double>>> weights,
                     Opt<std::optional<std::vector<bool>>> fix_parameters) {
    // Options come first so that a constraint of another class raises before anything is built. A
    // mask follows params(): with only its sixth flag True, the daily variance stays put and the
    // other five parameters are fitted.
    CalibrationOptions options = calibration_options(constraint.or_none().value_or(nullptr),
                                                     std::move(weights).or_none(),
                                                     std::move(fix_parameters).or_none(), false);
    // Built on the shared cell, so the engine sees each trial parameter set and goes on following
    // the model after the call, when the helpers still hold it.
    const std::shared_ptr<PricingEngine> engine = AnalyticGjrGarchEngine::make(self.model);
    // resolved before any helper gets the engine: a method of another class leaves them untouched
    const MethodLoan loan = lend_method(method);
    const auto instruments = install_engine(helpers, engine, calibrate_detail::model_settings(self.model));
    // loan is a local of this function, declared outside the lambda, which keeps loan.method()
    // usable for the whole optimization. The option members are moved from, so the lambda is good
    // for one run.
    guarded_date_call([&] {
        (void)orvane::calibrate(self.model, instruments, loan.method(), end_criteria.inner,
                                std::move(options.constraint), std::move(options.weights),
                                std::move(options.fix_parameters));
    });
}

}  // namespace gjr_garch_model_binding

PyTypeObject* PyGJRGARCHModel::create_type() {
    namespace b = gjr_garch_model_binding;
    // The builder gets a function and a docstring but no separate name, so the first line of the
    // docstring is where model_omega is given its Python name omega. The two methods that change
    // the model take Exclusive; model_process only reads.
    return ClassBuilder<PyGJRGARCHModel>(b::MODEL_DOC)
        .init<&b::model_new>()
        .method<&b::model_omega>(b::OMEGA_DOC)
        .method<&b::model_alpha>(b::ALPHA_DOC)
        .method<&b::model_beta>(b::BETA_DOC)
        .method<&b::model_gamma>(b::GAMMA_DOC)
        .method<&b::model_lambda>(b::LAMBDA_DOC)
        .method<&b::model_daily_variance>(b::DAILY_VARIANCE_DOC)
        .method<&b::model_params>(b::PARAMS_DOC)
        .method<&b::model_set_params, Borrow::Exclusive>(b::SET_PARAMS_DOC)
        .method<&b::model_process>(b::PROCESS_DOC)
        .method<&b::model_calibrate, Borrow::Exclusive>(b::CALIBRATE_DOC)
        .create();
}

}  // namespace orvane::py
