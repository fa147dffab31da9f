/*
 * Makes the Heston core model available in Python, with three calibrations that differ only in the
 * pricing engine they build. Each of them wraps its engine's construction in a lambda and hands it
 * to calibrate_with, which does the shared work: options, engine, installation on the helpers,
 * method lookup, optimization. The parameters live in the core cell behind self.model, so the
 * engine prices with each trial set and the getters return the fitted values afterwards. No setter
 * is bound; after construction these bindings change the parameters only by calibrating.
 */
#include "py/models/heston_model.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/math/optimization/method.hpp"
#include "core/models/calibrate.hpp"
#include "core/pricingengines/vanilla/analytic_heston_engine.hpp"
#include "core/pricingengines/vanilla/cos_heston_engine.hpp"
#include "core/pricingengines/vanilla/exponential_fitting_heston_engine.hpp"
#include "py/models/heston_model_helper.hpp"
#include "py/models/heston_parameter_docs.hpp"
#include "py/optimization/calibration_controls.hpp"
#include "py/optimization/calibration_dispatch.hpp"
#include "py/pricingengines/heston_engines.hpp"
#include "py/processes/heston_process.hpp"
#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace heston_model_binding {

constexpr const char* CLASS_DOC = R"(HestonModel(process)
--

The five-parameter calibrated Heston model.

The parameters theta, kappa, sigma, rho and v0 are copied from the process
once; afterwards only a calibration changes them. The model follows the
process's spot quote and curves. Every engine built on it shares its one
core model, so fitted values are seen by all of them at once.

Args:
    process (HestonProcess): The process the parameters and market come
        from.

Raises:
    OrvaneError: "{}: invalid value" for the first parameter, in the order
        theta, kappa, sigma, rho, v0, outside its constraint (theta, kappa,
        sigma and v0 positive, rho in [-1, 1]).)";

using namespace heston_parameter_docs;

// integration_order has no default in this signature, and the C++ function matches by taking a
// plain size_t, not an Opt; giving it a default means changing both.
constexpr const char* CALIBRATE_DOC =
    R"(calibrate($self, helpers, method, end_criteria, integration_order, *, constraint=None, weights=None, fix_parameters=None)
--

Fit the five parameters with the analytic Gauss-Laguerre engine.

One engine is built on this model and installed on every helper, where it
stays after the call.

Args:
    helpers (list[HestonModelHelper]): The calibration instruments; must not be
        empty.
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
    fix_parameters (list[bool] | None): A mask in theta, kappa, sigma, rho,
        v0 order, True keeping that parameter; None or an empty list frees
        all five.

Raises:
    OrvaneError: If the engine cannot be built (nothing changes), "calibration
        helpers must share settings" for helpers on two Settings objects,
        "model and calibration helpers must share settings" for helpers on
        another Settings object than the one the process's curves follow
        (no helper takes the engine), there are no helpers, the weights or
        the mask do not fit, or the optimization fails (the parameters are
        restored).
    TypeError: For a method or constraint of another class; the helpers
        then already hold the new engine when the method is refused.)";

// l=16.0 and n=200 are repeated in calibrate_cos, where value_or supplies them for omitted
// arguments, so signature and code have to be changed together.
constexpr const char* CALIBRATE_COS_DOC =
    R"(calibrate_cos($self, helpers, method, end_criteria, l=16.0, n=200, *, constraint=None, weights=None, fix_parameters=None)
--

Fit the five parameters with the COS engine.

One engine is built on this model and installed on every helper, where it
stays after the call.

Args:
    helpers (list[HestonModelHelper]): The calibration instruments; must not be
        empty.
    method: The optimization method (LevenbergMarquardt, Simplex,
        ConjugateGradient, SteepestDescent, DifferentialEvolution,
        ParticleSwarm, HybridSimulatedAnnealing or Firefly).
    end_criteria (EndCriteria): The stopping rule.
    l (float): The truncation width of the cosine expansion.
    n (int): The number of expansion terms.
    constraint (NoConstraint | PositiveConstraint | BoundaryConstraint |
        CompositeConstraint | None): An additional constraint on the
        parameters; the model's own always applies.
    weights (list[float] | None): One weight per helper; None or an empty
        list weighs every helper 1.
    fix_parameters (list[bool] | None): A mask in theta, kappa, sigma, rho,
        v0 order, True keeping that parameter; None or an empty list frees
        all five.

Raises:
    OrvaneError: If the engine cannot be built (nothing changes), "calibration
        helpers must share settings" for helpers on two Settings objects,
        "model and calibration helpers must share settings" for helpers on
        another Settings object than the one the process's curves follow
        (no helper takes the engine), there are no helpers, the weights or
        the mask do not fit, or the optimization fails (the parameters are
        restored).
    TypeError: For a method or constraint of another class; the helpers
        then already hold the new engine when the method is refused.)";

// Optimal and -0.5 are likewise supplied in calibrate_exponential_fitting. scaling=None is
// different: no number stands in for it, and the engine is told that no fixed scaling was given.
constexpr const char* CALIBRATE_FITTING_DOC =
    R"(calibrate_exponential_fitting($self, helpers, method, end_criteria, control_variate=ExponentialFittingControlVariate.Optimal, scaling=None, alpha=-0.5, *, constraint=None, weights=None, fix_parameters=None)
--

Fit the five parameters with the exponentially fitted quadrature engine.

One engine is built on this model and installed on every helper, where it
stays after the call.

Args:
    helpers (list[HestonModelHelper]): The calibration instruments; must not be
        empty.
    method: The optimization method (LevenbergMarquardt, Simplex,
        ConjugateGradient, SteepestDescent, DifferentialEvolution,
        ParticleSwarm, HybridSimulatedAnnealing or Firefly).
    end_criteria (EndCriteria): The stopping rule.
    control_variate (ExponentialFittingControlVariate): The control
        variate; Optimal by default.
    scaling (float | None): A fixed integration scaling, or None.
    alpha (float): The damping exponent; -0.5 by default.
    constraint (NoConstraint | PositiveConstraint | BoundaryConstraint |
        CompositeConstraint | None): An additional constraint on the
        parameters; the model's own always applies.
    weights (list[float] | None): One weight per helper; None or an empty
        list weighs every helper 1.
    fix_parameters (list[bool] | None): A mask in theta, kappa, sigma, rho,
        v0 order, True keeping that parameter; None or an empty list frees
        all five.

Raises:
    OrvaneError: If the engine cannot be built (nothing changes), "calibration
        helpers must share settings" for helpers on two Settings objects,
        "model and calibration helpers must share settings" for helpers on
        another Settings object than the one the process's curves follow
        (no helper takes the engine), there are no helpers, the weights or
        the mask do not fit, or the optimization fails (the parameters are
        restored).
    TypeError: For a method or constraint of another class; the helpers
        then already hold the new engine when the method is refused.)";

// The parameter checks happen in make, so a process with a bad value raises in the constructor and
// no Python model comes into being.
PyHestonModel model_new(const PyHestonProcess& process) { return {HestonModel::make(process.inner)}; }

// Each getter borrows the cell only for its own return statement; the temporary ends with the
// expression, so no borrow is left open when a later calibration has to write to the model.
double theta(const PyHestonModel& self) { return self.model->borrow()->theta(); }
double kappa(const PyHestonModel& self) { return self.model->borrow()->kappa(); }
double sigma(const PyHestonModel& self) { return self.model->borrow()->sigma(); }
double rho(const PyHestonModel& self) { return self.model->borrow()->rho(); }
double v0(const PyHestonModel& self) { return self.model->borrow()->v0(); }

using Helpers = std::vector<Ref<PyHestonModelHelper>>;
using ConstraintOption = Opt<std::optional<PyObject*>>;
using WeightsOption = Opt<std::optional<std::vector<double>>>;
using MaskOption = Opt<std::optional<std::vector<bool>>>;

// The order callers rely on: option errors leave everything as it was, an
// engine error leaves the helpers untouched, and the engine is on every
// helper before the method object is resolved.
template <class MakeEngine>
void calibrate_with(PyHestonModel& self, const Helpers& helpers, PyObject* method, const PyEndCriteria& end_criteria,
                    const ConstraintOption& constraint, WeightsOption weights, MaskOption fix_parameters,
                    MakeEngine&& make_engine) {
    // constraint is only read, so it comes by const reference, while weights and mask are moved
    // into the options. Omitted and None are treated alike: for the constraint both become
    // nullptr.
    CalibrationOptions options = calibration_options(constraint.or_none().value_or(nullptr),
                                                     std::move(weights).or_none(),
                                                     std::move(fix_parameters).or_none(), false);
    // The factory is called here and not in the wrappers, since the options have to be accepted
    // first. If it throws, for instance on an integration order of 0, the helpers keep the engines
    // they had.
    const std::shared_ptr<PricingEngine> engine = make_engine();
    // Because this comes before the method lookup, a method of another class raises TypeError with
    // the new engine already on the helpers, while the model still has its old parameters. Helpers
    // that disagree on Settings are refused in this step, before an engine is replaced.
    const auto instruments = install_engine(helpers, engine, calibrate_detail::model_settings(self.model));
    with_method(method, [&](OptimizationMethod& m) {
        // Both lambdas capture by reference, so they have to finish before this function returns
        // and its locals go away. The options are moved out on the way, which limits the body to
        // one run. The optimizer's result is discarded: the caller reads the fit from the model.
        guarded_date_call([&] {
            (void)orvane::calibrate(self.model, instruments, m, end_criteria.inner, std::move(options.constraint),
                                    std::move(options.weights), std::move(options.fix_parameters));
        });
    });
}

void calibrate(PyHestonModel& self, Helpers helpers, PyObject* method, const PyEndCriteria& end_criteria,
               std::size_t integration_order, ConstraintOption constraint, WeightsOption weights,
               MaskOption fix_parameters) {
    // The lambda refers to self and integration_order by reference, which holds because
    // calibrate_with calls it before returning and does not keep it.
    calibrate_with(self, helpers, method, end_criteria, constraint, std::move(weights), std::move(fix_parameters),
                   [&] { return AnalyticHestonEngine::make(self.model, integration_order); });
}

void calibrate_cos(PyHestonModel& self, Helpers helpers, PyObject* method, const PyEndCriteria& end_criteria,
                   Opt<double> l, Opt<std::size_t> n, ConstraintOption constraint, WeightsOption weights,
                   MaskOption fix_parameters) {
    // make takes the number of terms before the width, the reverse of the Python order l, n. A
    // call that gives only 12.0 after end_criteria sets l, and so becomes make(self.model, 200,
    // 12.0). size_t and double convert implicitly in C++, so the compiler need not object if the
    // two are swapped.
    calibrate_with(self, helpers, method, end_criteria, constraint, std::move(weights), std::move(fix_parameters),
                   [&] { return CosHestonEngine::make(self.model, n.value_or(200), l.value_or(16.0)); });
}

void calibrate_exponential_fitting(PyHestonModel& self, Helpers helpers, PyObject* method,
                                   const PyEndCriteria& end_criteria,
                                   Opt<PyExponentialFittingControlVariate> control_variate,
                                   Opt<std::optional<double>> scaling, Opt<double> alpha,
                                   ConstraintOption constraint, WeightsOption weights, MaskOption fix_parameters) {
    calibrate_with(self, helpers, method, end_criteria, constraint, std::move(weights), std::move(fix_parameters),
                   [&] {
                       // With just the three required Python arguments this becomes make with
                       // Optimal, no scaling and -0.5. An omitted scaling and an explicit None
                       // look the same here, but a given 0.0 is passed on as a value.
                       return ExponentialFittingHestonEngine::make(
                           self.model,
                           to_core(control_variate.value_or(PyExponentialFittingControlVariate::Optimal)),
                           scaling.or_none(), alpha.value_or(-0.5));
                   });
}

}  // namespace heston_model_binding

PyTypeObject* PyHestonModel::create_type() {
    namespace b = heston_model_binding;
    // The calibrations write to the model and take self without const, so they ask for Exclusive;
    // the getters only read.
    constexpr Borrow X = Borrow::Exclusive;
    // Names such as theta and calibrate also occur in the Bates binding. A namespace of its own
    // keeps b::calibrate a single function here, so the template argument names it without a cast
    // to pick an overload.
    return ClassBuilder<PyHestonModel>(b::CLASS_DOC)
        .init<&b::model_new>()
        .method<&b::theta>(b::THETA_DOC)
        .method<&b::kappa>(b::KAPPA_DOC)
        .method<&b::sigma>(b::SIGMA_DOC)
        .method<&b::rho>(b::RHO_DOC)
        .method<&b::v0>(b::V0_DOC)
        .method<&b::calibrate, X>(b::CALIBRATE_DOC)
        .method<&b::calibrate_cos, X>(b::CALIBRATE_COS_DOC)
        .method<&b::calibrate_exponential_fitting, X>(b::CALIBRATE_FITTING_DOC)
        .create();
}

}  // namespace orvane::py
