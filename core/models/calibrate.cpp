/*
 * Supplies the parts of a calibration that do not depend on the model type: the checks made before
 * the optimizer starts, the check on its final residuals, and the wording of model and helper
 * failures. Each check throws on bad input, so the calibrate template can call them in sequence
 * without testing results.
 */
#include "core/models/calibrate.hpp"

#include <cmath>

#include "core/models/calibration_function.hpp"
#include "core/pricingengines/engine_refusal.hpp"

namespace orvane {

namespace calibration_function_detail {

std::string model_failure(const CoreError& e) { return fmt("the model refuses the parameters: {}", e.message()); }

std::string helper_failure(std::size_t i, const std::string& description, const CoreError& e) {
    // an engine's remedy may not apply here: the calibration chose the engine
    const auto* refusal = dynamic_cast<const EngineRefusal*>(&e);
    const std::string& message = refusal != nullptr ? refusal->in_calibration() : e.message();
    if (description.empty()) return fmt("calibration helper {} fails: {}", i, message);
    return fmt("calibration helper {} ({}) fails: {}", i, description, message);
}

}  // namespace calibration_function_detail

namespace calibrate_detail {

void fail_no_instruments() { ORV_FAIL("no instruments provided"); }

void require_shared_settings(const std::vector<std::shared_ptr<CalibrationHelper>>& instruments,
                             const Settings* model_settings) {
    // The first non-null settings becomes the reference and later ones are compared with it by
    // address, so two equal but distinct objects are refused. Helpers without settings are
    // skipped: A, null, A passes, while A, null, B fails.
    const Settings* shared = nullptr;
    for (const auto& instrument : instruments) {
        const Settings* own = instrument->pricing_settings();
        if (own == nullptr) continue;
        if (shared == nullptr) shared = own;
        ORV_REQUIRE(own == shared, "calibration helpers must share settings");
    }
    // the model prices the helpers on its curves: their dates must be the helpers'
    ORV_REQUIRE(model_settings == nullptr || shared == nullptr || model_settings == shared,
                "model and calibration helpers must share settings");
}

std::vector<Real> checked_weights(std::vector<Real> weights, std::size_t instruments) {
    if (weights.empty()) return std::vector<Real>(instruments, 1.0);
    ORV_REQUIRE(weights.size() == instruments, "mismatch between number of instruments ({}) and weights ({})",
                instruments, weights.size());
    // A zero weight is accepted, and so is a set made up only of zeros; NaN fails the isfinite
    // test.
    for (const Real w : weights)
        ORV_REQUIRE(std::isfinite(w) && w >= 0.0, "calibration weights must be finite and non-negative");
    return weights;
}

void check_mask(std::size_t parameters, std::size_t mask) {
    // A mask length of 0 means that no mask was given, so it passes for any number of parameters.
    ORV_REQUIRE(mask == 0 || mask == parameters,
                "mismatch between number of parameters ({}) and fixed-parameter specs ({})", parameters, mask);
}

void check_final_residuals(const Array& residuals, const CostFunction& cost) {
    Real sum = 0.0;
    for (const Real r : residuals) {
        if (!std::isfinite(r)) {
            // An empty reason fails with the plain message on the next line; otherwise the reason
            // is appended to it.
            const std::string reason = cost.nonfinite_reason();
            ORV_REQUIRE(!reason.empty(), "nonfinite final calibration residuals");
            ORV_FAIL("nonfinite final calibration residuals: {}", reason);
        }
        sum += r * r;
    }
    // Finite residuals can still overflow once squared: 1e200 squared is beyond the range of a
    // double, so the sum becomes infinite.
    ORV_REQUIRE(std::isfinite(sum), "nonfinite final calibration cost");
}

}  // namespace calibrate_detail

}  // namespace orvane
