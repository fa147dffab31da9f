/*
 * Keeps a parameter store and the process built from it in step. make checks the vector, seeds the
 * store and subscribes the model to the market handles. Afterwards set_params goes from a new
 * vector to the process and the store, while generate_arguments goes from the store to the
 * process. Both rely on rebuilt_process, which checks the vector and returns a fresh object, so a
 * refusal comes before anything is overwritten.
 */
#include "core/models/equity/gjr_garch_model.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/models/equity/gjr_garch_constraint.hpp"
#include "core/models/parameter.hpp"

namespace orvane {

namespace gjr_garch_model_detail {

// The daily variance goes last here but first in GjrGarchParameters; rebuilt_process reverses this
// reordering, so the two must change together.
Array params_of(const GjrGarchParameters& p) {
    return Array{p.omega, p.alpha, p.beta, p.gamma, p.lambda, p.daily_variance};
}

}  // namespace gjr_garch_model_detail

std::shared_ptr<GjrGarchProcess> GjrGarchModel::rebuilt_process(const GjrGarchProcess& process,
                                                                 const Array& params) {
    const Real days_per_year = process.parameters().days_per_year;
    ORV_REQUIRE(GjrGarchConstraint(days_per_year).test(params), "invalid GJR-GARCH model parameters");
    const GjrGarchParameters parameters{params[5], params[0], params[1], params[2],
                                        params[3], params[4], days_per_year};
    return GjrGarchProcess::make(process.risk_free_rate(), process.dividend_yield(), process.spot(), parameters,
                                 GjrGarchScheme::FullTruncation);
}

std::shared_ptr<Cell<GjrGarchModel>> GjrGarchModel::make(const std::shared_ptr<GjrGarchProcess>& process) {
    const Array values = gjr_garch_model_detail::params_of(process->parameters());
    // The whole vector is checked here because the ScalarDomain of each parameter cannot see joint
    // conditions such as beta + gamma >= 0.
    ORV_REQUIRE(GjrGarchConstraint(process->parameters().days_per_year).test(values),
                "invalid GJR-GARCH model parameters");
    CalibratedModel store(6);
    for (std::size_t i = 0; i < 6; ++i)
        store.set_argument(i, ConstantParameter::make(values[i], std::make_shared<ScalarDomain>(i)));
    auto own = rebuilt_process(*process, values);

    auto model = make_shared_cell<GjrGarchModel>(Key(), std::move(store), std::move(own));
    // Rebuilt processes reuse these handles, so the subscriptions made once here still serve after
    // process_ is replaced.
    auto observer = register_with_term_structure(model, process->risk_free_rate());
    process->dividend_yield().register_observer(observer);
    process->spot().register_observer(observer);
    model->borrow_mut()->market_observer_ = std::move(observer);
    return model;
}

GjrGarchModel::GjrGarchModel(Key, CalibratedModel store, std::shared_ptr<GjrGarchProcess> process)
    : store_(std::move(store)), process_(std::move(process)) {}

std::shared_ptr<const Constraint> GjrGarchModel::constraint() const {
    return std::make_shared<GjrGarchConstraint>(process_->parameters().days_per_year);
}

void GjrGarchModel::set_params(const Array& values) {
    // Rebuilding comes first because it can throw, and store_ and process_ are then still the old
    // pair. Notifying comes last so that observers find the new parameters and the new process
    // together.
    auto rebuilt = rebuilt_process(*process_, values);
    store_.write_params(values);
    process_ = std::move(rebuilt);
    store_.notify_observers();
}

void GjrGarchModel::generate_arguments() {
    try {
        process_ = rebuilt_process(*process_, store_.params());
    } catch (const CoreError&) {
        // a market the parameters no longer fit keeps the last good process
    }
}

RestoreAction<GjrGarchModel> GjrGarchModel::calibration_rollback() const {
    // Sharing the process pointer is enough for a snapshot because processes are replaced, not
    // modified. Restoring bypasses rebuilt_process, so it neither repeats the check nor creates
    // another object.
    return [params = store_.params(), process = process_](GjrGarchModel& model) {
        model.store_.write_params(params);
        model.process_ = process;
        model.store_.notify_observers();
    };
}

std::shared_ptr<Settings> GjrGarchModel::followed_settings() const {
    return common_settings(orvane::followed_settings(process_->risk_free_rate()),
                           orvane::followed_settings(process_->dividend_yield()));
}

}  // namespace orvane
