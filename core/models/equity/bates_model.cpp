/*
 * Builds a Bates model from a process and keeps two things in step: the parameter store and the
 * process derived from it. New parameters, a rollback's included, enter through set_params, which
 * validates them before the store changes and the process is rebuilt. Market changes arrive
 * through one observer shared by both curves and the spot.
 */
#include "core/models/equity/bates_model.hpp"

#include <utility>
#include <vector>

#include "core/math/optimization/constraint.hpp"
#include "core/models/equity/finite_domain.hpp"
#include "core/models/parameter.hpp"

namespace orvane {

std::shared_ptr<Cell<BatesModel>> BatesModel::make(const std::shared_ptr<BatesProcess>& process) {
    const HestonProcess& heston = *process->heston();
    const Array values(std::vector<Real>{heston.theta(), heston.kappa(), heston.sigma(), heston.rho(), heston.v0(),
                                         process->nu(), process->delta(), process->lambda()});
    BatesProcess::validate_parameters(values);

    const auto positive = std::make_shared<FiniteDomain>(true);
    const auto non_negative = std::make_shared<BoundaryConstraint>(0.0, MAX_REAL);
    // Paired with values by index: entry 3 bounds rho to -1 and 1, entries 6 and 7 let delta and
    // lambda be zero. Reordering one array means reordering the other.
    const std::shared_ptr<const Constraint> constraints[8] = {
        positive, positive, positive, std::make_shared<BoundaryConstraint>(-1.0, 1.0),
        positive, std::make_shared<FiniteDomain>(false), non_negative, non_negative};
    CalibratedModel store(8);
    for (std::size_t i = 0; i < 8; ++i) store.set_argument(i, ConstantParameter::make(values[i], constraints[i]));

    auto model = make_shared_cell<BatesModel>(Key(), std::move(store), process);
    auto observer = register_with_term_structure(model, heston.risk_free_rate());
    heston.dividend_yield().register_observer(observer);
    heston.s0().register_observer(observer);
    // The model owns the observer, which holds the model only weakly, so the two form no ownership
    // cycle.
    model->borrow_mut()->market_observer_ = std::move(observer);
    return model;
}

BatesModel::BatesModel(Key, CalibratedModel store, std::shared_ptr<BatesProcess> process)
    : store_(std::move(store)), process_(std::move(process)) {
    // Replaces the caller's process at once with a copy built from the store.
    generate_arguments();
}

void BatesModel::set_params(const Array& values) {
    BatesProcess::validate_parameters(values);
    default_set_params(*this, values);
}

void BatesModel::generate_arguments() { process_ = process_->with_parameters(store_.params()); }

RestoreAction<BatesModel> BatesModel::calibration_rollback() const {
    // Captures the values rather than the model, so later parameter changes do not reach the
    // snapshot.
    return [snapshot = store_.params()](BatesModel& model) { model.set_params(snapshot); };
}

std::shared_ptr<Settings> BatesModel::followed_settings() const {
    return common_settings(orvane::followed_settings(process_->heston()->risk_free_rate()),
                           orvane::followed_settings(process_->heston()->dividend_yield()));
}

}  // namespace orvane
