// BatesEngine: European plain-vanilla options under the Bates model (Heston
// variance plus log-normal jumps in the spot; Bates, "Jumps and stochastic
// volatility", Rev. Financial Studies 9, 1996), priced like the analytic
// Heston engine: one real Fourier integral of the Bates characteristic
// function (Heston's times the jump factor) with Heston's control variate
// (ApHelper), on a Gauss-Laguerre rule of 1 to 192 points built once per
// engine. Without jumps it is the analytic Heston engine. (The two-probability
// formula loses its digits where the characteristic function decays slowly,
// at short expiries and low variance; the control variate does not.)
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
    // writes the value only, at a zero time the discounted intrinsic value of
    // the forward, as the Black-Scholes engines give it. "nonfinite Bates
    // pricing result", and a value outside the no-arbitrage bounds by more
    // than the analytic Heston engine's RELATIVE_ACCURACY (S Dq + K Dr) fails
    // with "Bates value {} is outside the no-arbitrage bounds [{}, {}]: " and
    // "raise the integration order (now {}, at most 192)" where the finest
    // rule prices it, else "without jumps, use the COS Heston engine" or, with
    // jumps, "the integration rule cannot resolve an expiry this short (t =
    // {})"; one past a bound by no more is put on it.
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
