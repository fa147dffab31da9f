// BatesEngine: European plain-vanilla options under the Bates model (Heston
// variance plus log-normal jumps in the spot), priced by the two-probability
// Fourier formula
//   call = D (P1 F - P2 K),  P_j = 1/2 + 1/pi integral_0^inf Re[phi_j(u) e^{iux} / (iu)] du,
// with phi_1 the share-measure characteristic function phi(u - i) and phi_2 =
// phi(u), each times the jump factor (Bates, "Jumps and stochastic
// volatility", Rev. Financial Studies 9, 1996). Both integrals run on one
// Gauss-Laguerre rule of 1 to 192 points, built once per engine.
#pragma once

#include <cstddef>
#include <memory>

#include "core/math/array.hpp"
#include "core/math/integrals/gaussian_quadrature.hpp"
#include "core/models/calibrated_model.hpp"
#include "core/models/equity/bates_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"

namespace orvane {

class BatesEngine final : public OneAssetOptionEngine {
public:
    static constexpr std::size_t MAX_INTEGRATION_ORDER = 192;

    // "Bates integration order must be in 1..=192"; then registers with the model.
    BatesEngine(std::shared_ptr<Cell<BatesModel>> model, std::size_t integration_order);
    [[nodiscard]] static std::shared_ptr<BatesEngine> make(std::shared_ptr<Cell<BatesModel>> model,
                                                           std::size_t integration_order);

    // Validates the model's parameter vector before any market data is read;
    // writes the value only.
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<Cell<BatesModel>>& model() const noexcept { return model_; }
    [[nodiscard]] std::size_t integration_order() const noexcept { return quadrature_.order(); }

private:
    // Copies the model's parameter vector into params_ without allocating
    // (unless its size is wrong, which the parameter check then refuses).
    void read_params(const CalibratedModel& store);

    std::shared_ptr<Cell<BatesModel>> model_;
    GaussianQuadrature quadrature_;
    Array params_;
};

}  // namespace orvane
