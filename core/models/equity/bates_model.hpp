// BatesModel: the eight-parameter model of the Bates engine: Heston
// stochastic variance plus log-normal jumps. Unlike the Heston model, every
// vector it accepts passes the Bates process rules first, and its rollback
// restores through that same validating set_params.
#pragma once

#include <memory>

#include "core/math/array.hpp"
#include "core/models/calibrated_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/bates_process.hpp"
#include "core/types.hpp"

namespace orvane {

class BatesModel {
    struct Key {
        explicit Key() = default;
    };

public:
    // Parameters, in the order of the flat vector, of every mask and of the
    // Bates rules: theta, kappa, sigma, rho, v0, nu, delta, lambda, seeded from
    // the process. The process values are validated by the Bates rules, then
    // each against its constraint. The model follows the Heston part's
    // risk-free curve, dividend curve and spot.
    [[nodiscard]] static std::shared_ptr<Cell<BatesModel>> make(const std::shared_ptr<BatesProcess>& process);

    BatesModel(Key, CalibratedModel store, std::shared_ptr<BatesProcess> process);

    [[nodiscard]] Real theta() const { return store_.argument(0).value(0.0); }
    [[nodiscard]] Real kappa() const { return store_.argument(1).value(0.0); }
    [[nodiscard]] Real sigma() const { return store_.argument(2).value(0.0); }
    [[nodiscard]] Real rho() const { return store_.argument(3).value(0.0); }
    [[nodiscard]] Real v0() const { return store_.argument(4).value(0.0); }
    [[nodiscard]] Real nu() const { return store_.argument(5).value(0.0); }
    [[nodiscard]] Real delta() const { return store_.argument(6).value(0.0); }
    [[nodiscard]] Real lambda() const { return store_.argument(7).value(0.0); }
    [[nodiscard]] const std::shared_ptr<BatesProcess>& process() const noexcept { return process_; }
    // The Settings the process's curves follow (they share one); null for
    // curves that follow none.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const;

    // ---- CalibratedModelHolder ----
    [[nodiscard]] const CalibratedModel& store() const noexcept { return store_; }
    [[nodiscard]] CalibratedModel& store() noexcept { return store_; }
    [[nodiscard]] std::shared_ptr<const Constraint> constraint() const { return store_.constraint(); }
    // The engines priced on the model register here.
    [[nodiscard]] const Observable& observable() const noexcept { return *store_.observable(); }
    // The Bates rules, then write, regenerate, notify; a refused vector is
    // never written.
    void set_params(const Array& values);
    // The process's copy with the current parameters.
    void generate_arguments();
    // Restores through set_params.
    [[nodiscard]] RestoreAction<BatesModel> calibration_rollback() const;

private:
    CalibratedModel store_;
    std::shared_ptr<BatesProcess> process_;
    ResetThenNotify::CellPtr market_observer_;
};

}  // namespace orvane
