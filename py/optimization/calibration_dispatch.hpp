// The calibration dispatch every Python calibrate method goes through:
// calibration_options turns the keyword arguments (constraint, weights,
// fix_parameters, fix_reversion) into one CalibrationOptions value, and
// with_method resolves the method object to its live core method and runs
// the model's calibration step with it.
//
//   CalibrationOptions options = calibration_options(constraint, weights, mask, false);
//   ... prepare the helpers ...
//   with_method(method, [&](OptimizationMethod& m) {
//       calibrate(model, helpers, m, end_criteria, options.constraint, options.weights, options.fix_parameters);
//   });
//
// The step runs wholly in the core: no Python call and no allocation per
// cost evaluation is added here.
#pragma once

#include <Python.h>

#include <nanobind/nanobind.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/method.hpp"
#include "core/types.hpp"
#include "py/toolkit/object.hpp"

namespace orvane::py {

struct CalibrationOptions {
    // The caller's additional constraint; null when none was given.
    std::shared_ptr<const Constraint> constraint;
    // One per helper; empty for equal weights of 1.
    std::vector<Real> weights;
    // One flag per model parameter (true = fixed); empty for all free.
    std::vector<bool> fix_parameters;
};

// `constraint` is null when the caller gave None. ValueError "fix_reversion
// and fix_parameters cannot both be set" for fix_reversion with a non-empty
// mask; the TypeError of constraint_spec for another constraint class.
// fix_reversion gives the mask [true, false]. Counts and values are left to
// the core calibration.
[[nodiscard]] CalibrationOptions calibration_options(PyObject* constraint, std::optional<std::vector<Real>> weights,
                                                     std::optional<std::vector<bool>> fix_parameters,
                                                     bool fix_reversion);

// A method object's core method, lent under an exclusive borrow of the
// Python object for the loan's lifetime.
class MethodLoan {
public:
    MethodLoan(nanobind::object owner, BorrowGuard<Borrow::Exclusive>&& guard, OptimizationMethod& method) noexcept
        : owner_(std::move(owner)), guard_(std::move(guard)), method_(&method) {}
    MethodLoan(MethodLoan&&) noexcept = default;

    [[nodiscard]] OptimizationMethod& method() const noexcept { return *method_; }

private:
    // Declared first, so released last: the borrow ends before the object can go.
    nanobind::object owner_;
    BorrowGuard<Borrow::Exclusive> guard_;
    OptimizationMethod* method_;
};

// Tries LevenbergMarquardt, DifferentialEvolution, ParticleSwarm,
// HybridSimulatedAnnealing, Firefly, Simplex, ConjugateGradient,
// SteepestDescent in that order (subclasses match); TypeError "method must be
// LevenbergMarquardt, Simplex, ConjugateGradient, SteepestDescent,
// DifferentialEvolution, ParticleSwarm, HybridSimulatedAnnealing or Firefly"
// otherwise, RuntimeError "Already borrowed" for an object in use.
[[nodiscard]] MethodLoan lend_method(PyObject* method);

// Runs step(OptimizationMethod&) with the method object's core method; the
// step's CoreError reaches the caller (as OrvaneError at the boundary). A
// method of another class raises before the step runs.
template <class Step>
void with_method(PyObject* method, Step&& step) {
    const MethodLoan loan = lend_method(method);
    std::forward<Step>(step)(loan.method());
}

}  // namespace orvane::py
