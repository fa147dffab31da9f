// HestonModel: the five-parameter stochastic-volatility model the Heston
// engines price with and calibrate fits. Its process is always the one
// generated from its current parameters on the market handles of the process
// it was built on, and is replaced (never changed) whenever the parameters or
// the market inputs change.
#pragma once

#include <memory>

#include "core/math/array.hpp"
#include "core/models/calibrated_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/heston_process.hpp"
#include "core/types.hpp"

namespace orvane {

class HestonModel {
    struct Key {
        explicit Key() = default;
    };

public:
    // Parameters, in the order of the flat vector and of every mask: theta,
    // kappa, sigma (each > 0), rho (in [-1, 1]), v0 (> 0), seeded from the
    // process; a value outside its constraint fails with "{}: invalid value".
    // The model follows the process's risk-free curve, dividend curve and spot.
    [[nodiscard]] static std::shared_ptr<Cell<HestonModel>> make(const std::shared_ptr<HestonProcess>& process);

    HestonModel(Key, CalibratedModel store, std::shared_ptr<HestonProcess> process);

    [[nodiscard]] Real theta() const { return store_.argument(0).value(0.0); }
    [[nodiscard]] Real kappa() const { return store_.argument(1).value(0.0); }
    [[nodiscard]] Real sigma() const { return store_.argument(2).value(0.0); }
    [[nodiscard]] Real rho() const { return store_.argument(3).value(0.0); }
    [[nodiscard]] Real v0() const { return store_.argument(4).value(0.0); }
    [[nodiscard]] const std::shared_ptr<HestonProcess>& process() const noexcept { return process_; }
    // The Settings the process's curves follow (they share one); null for
    // curves that follow none.
    [[nodiscard]] std::shared_ptr<Settings> followed_settings() const;

    // ---- CalibratedModelHolder ----
    [[nodiscard]] const CalibratedModel& store() const noexcept { return store_; }
    [[nodiscard]] CalibratedModel& store() noexcept { return store_; }
    [[nodiscard]] std::shared_ptr<const Constraint> constraint() const { return store_.constraint(); }
    // The engines priced on the model register here.
    [[nodiscard]] const Observable& observable() const noexcept { return *store_.observable(); }
    void set_params(const Array& values) { default_set_params(*this, values); }
    // A new process on the same handles with the current parameters (not validated).
    void generate_arguments();
    [[nodiscard]] RestoreAction<HestonModel> calibration_rollback() const {
        return default_calibration_rollback(*this);
    }

private:
    CalibratedModel store_;
    std::shared_ptr<HestonProcess> process_;
    ResetThenNotify::CellPtr market_observer_;
};

}  // namespace orvane
