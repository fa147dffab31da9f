/*
 * Builds a five-parameter model from a process and regenerates that process from the stored
 * parameters. make copies the process's values into constrained arguments, constructs the model
 * and subscribes it to both curves and the spot. generate_arguments takes the handles from the
 * current process and the numbers from the store, so each new process inherits the market links of
 * the one before.
 */
#include "core/models/equity/heston_model.hpp"

#include <utility>

#include "core/math/optimization/constraint.hpp"
#include "core/models/parameter.hpp"

namespace orvane {

std::shared_ptr<Cell<HestonModel>> HestonModel::make(const std::shared_ptr<HestonProcess>& process) {
    CalibratedModel store(5);
    const auto positive = std::make_shared<PositiveConstraint>();
    // These indices are the ones the accessors theta() to v0() read, so reordering one side alone
    // would swap parameters. A refused value throws here, before any model exists.
    store.set_argument(0, ConstantParameter::make(process->theta(), positive));
    store.set_argument(1, ConstantParameter::make(process->kappa(), positive));
    store.set_argument(2, ConstantParameter::make(process->sigma(), positive));
    store.set_argument(3, ConstantParameter::make(process->rho(), std::make_shared<BoundaryConstraint>(-1.0, 1.0)));
    store.set_argument(4, ConstantParameter::make(process->v0(), positive));

    auto model = make_shared_cell<HestonModel>(Key(), std::move(store), process);
    auto observer = register_with_term_structure(model, process->risk_free_rate());
    process->dividend_yield().register_observer(observer);
    process->s0().register_observer(observer);
    model->borrow_mut()->market_observer_ = std::move(observer);
    return model;
}

HestonModel::HestonModel(Key, CalibratedModel store, std::shared_ptr<HestonProcess> process)
    : store_(std::move(store)), process_(std::move(process)) {
    generate_arguments();  // the model never holds the process it was built on
}

void HestonModel::generate_arguments() {
    // The old process supplies the handles and is released only once its successor exists. Here v0
    // leads the parameters, though it is last in the store.
    process_ = HestonProcess::with_discretization(process_->risk_free_rate(), process_->dividend_yield(),
                                                  process_->s0(),
                                                  HestonProcess::Discretization::QuadraticExponentialMartingale,
                                                  v0(), kappa(), theta(), sigma(), rho());
}

std::shared_ptr<Settings> HestonModel::followed_settings() const {
    return common_settings(orvane::followed_settings(process_->risk_free_rate()),
                           orvane::followed_settings(process_->dividend_yield()));
}

}  // namespace orvane
