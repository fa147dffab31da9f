// GjrGarchModel: the six-parameter calibrated GJR-GARCH model. Its process is
// always a FullTruncation GjrGarchProcess rebuilt from the current parameters
// on the market handles of the process it was built on; the process is
// replaced, never changed.
//
// Parameters, in the order of the flat vector and of every mask (daily
// units): omega, alpha, beta, gamma, lambda, v0. Every vector the model takes
// must pass GjrGarchConstraint at the process's days per year, else "invalid
// GJR-GARCH model parameters".
#pragma once

#include <memory>

#include "core/math/array.hpp"
#include "core/models/calibrated_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/gjr_garch_process.hpp"
#include "core/types.hpp"

namespace orvane {

class GjrGarchModel {
    struct Key {
        explicit Key() = default;
    };

public:
    // Checks the process's parameters, builds the store (parameter i guarded
    // by ScalarDomain(i)) and the FullTruncation process, and follows the
    // risk-free curve, dividend curve and spot of the process.
    [[nodiscard]] static std::shared_ptr<Cell<GjrGarchModel>> make(const std::shared_ptr<GjrGarchProcess>& process);

    // A FullTruncation process on the handles and days per year of `process`
    // with the parameters [omega, alpha, beta, gamma, lambda, v0]; the
    // process's own errors pass through.
    [[nodiscard]] static std::shared_ptr<GjrGarchProcess> rebuilt_process(const GjrGarchProcess& process,
                                                                          const Array& params);

    GjrGarchModel(Key, CalibratedModel store, std::shared_ptr<GjrGarchProcess> process);

    [[nodiscard]] Real omega() const { return store_.argument(0).value(0.0); }
    [[nodiscard]] Real alpha() const { return store_.argument(1).value(0.0); }
    [[nodiscard]] Real beta() const { return store_.argument(2).value(0.0); }
    [[nodiscard]] Real gamma() const { return store_.argument(3).value(0.0); }
    [[nodiscard]] Real lambda() const { return store_.argument(4).value(0.0); }
    [[nodiscard]] Real v0() const { return store_.argument(5).value(0.0); }
    [[nodiscard]] const std::shared_ptr<GjrGarchProcess>& process() const noexcept { return process_; }
    // The Settings the process's curves follow (they share one); null for
    // curves that follow none.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const;
    // The model's observable: it notifies after new parameters or a market
    // change; the analytic GJR-GARCH engine registers with it.
    [[nodiscard]] const Observable& observable() const noexcept { return *store_.observable(); }

    // ---- CalibratedModelHolder ----
    [[nodiscard]] const CalibratedModel& store() const noexcept { return store_; }
    [[nodiscard]] CalibratedModel& store() noexcept { return store_; }
    // GjrGarchConstraint at the current process's days per year.
    [[nodiscard]] std::shared_ptr<const Constraint> constraint() const;
    // Rebuild, write, replace the process, notify; a refused vector changes
    // nothing.
    void set_params(const Array& values);
    // Rebuilds the process from the current parameters; a refusal keeps the
    // old one.
    void generate_arguments();
    // Restores the parameters and the very process object of this moment.
    [[nodiscard]] RestoreAction<GjrGarchModel> calibration_rollback() const;

private:
    CalibratedModel store_;
    std::shared_ptr<GjrGarchProcess> process_;
    ResetThenNotify::CellPtr market_observer_;
};

}  // namespace orvane
