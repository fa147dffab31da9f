// calibrate: fits a model's free parameters to calibration helpers with any
// local or global OptimizationMethod, installs the optimum and records the
// outcome, or restores the model when anything fails.
//
// The model is held exclusively only around its set_params, the restore
// action and the writing of the record: the engines installed on the helpers
// read the model while they price.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/math/array.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/method.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/math/optimization/projected_constraint.hpp"
#include "core/math/optimization/projection.hpp"
#include "core/models/calibrated_model.hpp"
#include "core/models/calibration_function.hpp"
#include "core/models/calibration_helper.hpp"
#include "core/patterns/cell.hpp"
#include "core/types.hpp"

namespace orvane {

namespace calibrate_detail {
// "no instruments provided"
[[noreturn]] void fail_no_instruments();
// "calibration helpers must share settings" unless every helper that reads a
// Settings reads one object: one fit would mix two evaluation dates. Then
// "model and calibration helpers must share settings" when `model_settings`
// (what the model's curves follow; null for none) is another object than
// the helpers'.
void require_shared_settings(const std::vector<std::shared_ptr<CalibrationHelper>>& instruments,
                             const Settings* model_settings);

// What the model's curves follow, for a model that tells (followed_settings);
// null otherwise.
template <class M>
[[nodiscard]] const Settings* model_settings(const std::shared_ptr<Cell<M>>& model) {
    if constexpr (requires(const M& m) { m.followed_settings(); }) {
        return model->borrow()->followed_settings().get();
    } else {
        return nullptr;
    }
}

// Both checks above for `model`; its callers run it before any helper
// takes an engine.
template <class M>
void require_shared_settings(const std::shared_ptr<Cell<M>>& model,
                             const std::vector<std::shared_ptr<CalibrationHelper>>& instruments) {
    require_shared_settings(instruments, model_settings(model));
}
// The weights to use: all 1.0 when empty; otherwise one per instrument
// ("mismatch between number of instruments ({}) and weights ({})"), each
// finite and not negative ("calibration weights must be finite and
// non-negative").
[[nodiscard]] std::vector<Real> checked_weights(std::vector<Real> weights, std::size_t instruments);
// "mismatch between number of parameters ({}) and fixed-parameter specs ({})"
// for a non-empty mask of another length.
void check_mask(std::size_t parameters, std::size_t mask);
// "nonfinite final calibration residuals" (followed by what failed, when the
// cost function of the residuals can tell), then "nonfinite final
// calibration cost".
void check_final_residuals(const Array& residuals, const CostFunction& cost);
}  // namespace calibrate_detail

// `constraint`: an optional constraint added to the model's; `weights`: empty
// for 1.0 on every instrument; `fix_parameters`: one flag per parameter
// value, true = keep fixed, empty for all free. Returns the method's stop
// reason; throws CoreError.
template <CalibratedModelHolder M>
EndCriteriaType calibrate(const std::shared_ptr<Cell<M>>& model,
                          const std::vector<std::shared_ptr<CalibrationHelper>>& instruments,
                          OptimizationMethod& method, const EndCriteria& end_criteria,
                          std::shared_ptr<const Constraint> constraint = nullptr, std::vector<Real> weights = {},
                          std::vector<bool> fix_parameters = {}) {
    if (instruments.empty()) calibrate_detail::fail_no_instruments();
    calibrate_detail::require_shared_settings(model, instruments);

    std::shared_ptr<const Constraint> model_constraint = model->borrow()->constraint();
    if (constraint) model_constraint = std::make_shared<CompositeConstraint>(std::move(model_constraint), std::move(constraint));

    weights = calibrate_detail::checked_weights(std::move(weights), instruments.size());

    const Array params = model->borrow()->store().params();
    calibrate_detail::check_mask(params.size(), fix_parameters.size());
    // an expired helper would feed the method a made-up error: refuse it
    // before anything runs
    for (const auto& instrument : instruments) instrument->require_unexpired();
    const Projection projection(params, std::move(fix_parameters));

    const ProjectedConstraint projected_constraint(projection, std::move(model_constraint));
    const CalibrationFunction<M> cost(model, instruments, std::move(weights), projection);
    Problem problem(cost, projected_constraint, projection.project(params));

    RestoreAction<M> restore = model->borrow()->calibration_rollback();

    EndCriteriaType stop = EndCriteriaType::None;
    Array residuals;
    try {
        stop = method.minimize(problem, end_criteria);
        const Array x = problem.current_value();
        model->borrow_mut()->set_params(projection.include(x));
        residuals = problem.values(x);
        calibrate_detail::check_final_residuals(residuals, cost);
    } catch (const CoreError&) {
        // a failing restore replaces the first error
        restore(*model->borrow_mut());
        throw;
    } catch (...) {
        try {
            restore(*model->borrow_mut());
        } catch (...) {  // the first fault is the one to report
        }
        throw;
    }

    model->borrow_mut()->store().set_calibration_record(std::move(residuals), problem.function_evaluation(), stop);
    model->borrow()->store().notify_observers();
    return stop;
}

}  // namespace orvane
