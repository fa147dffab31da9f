// AnalyticHestonEngine: European plain-vanilla options under a calibrated
// Heston model, priced by one real Fourier integral of the characteristic
// function with a control variate (ApHelper), on a Gauss-Laguerre rule of at
// most 192 points built once per engine. The engine reads the model's current
// parameters at every calculation, so a calibration step or set_params
// reprices without rebuilding it.
#pragma once

#include <cstddef>
#include <memory>

#include "core/math/integrals/gaussian_quadrature.hpp"
#include "core/models/equity/heston_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/vanilla/ap_helper.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/types.hpp"

namespace orvane {

class AnalyticHestonEngine final : public OneAssetOptionEngine {
public:
    static constexpr std::size_t MAX_INTEGRATION_ORDER = 192;

    // "maximum integration order (192) exceeded: got {}" above 192, the
    // quadrature's "at least one integration point required" for 0; then
    // registers with the model.
    AnalyticHestonEngine(std::shared_ptr<Cell<HestonModel>> model, std::size_t integration_order);
    [[nodiscard]] static std::shared_ptr<AnalyticHestonEngine> make(std::shared_ptr<Cell<HestonModel>> model,
                                                                    std::size_t integration_order);

    // AsymptoticChF where the large-u limit already describes the integrand
    // well (long maturity, small total variance relative to sigma), else
    // AngledContour.
    [[nodiscard]] static ApHelper::ControlVariate optimal_control_variate(Real t, Real v0, Real kappa, Real theta,
                                                                          Real sigma, Real rho) noexcept;

    // The value only; "nonfinite analytic Heston price" rather than a NaN, and
    // a value outside the no-arbitrage bounds beyond rounding fails with
    // "analytic Heston value {} is outside the no-arbitrage bounds [{}, {}]:
    // raise the integration order (now {}, at most 192)"; one past a bound by
    // no more than rounding is put on it.
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<Cell<HestonModel>>& model() const noexcept { return model_; }
    [[nodiscard]] std::size_t integration_order() const noexcept { return quadrature_.order(); }
    [[nodiscard]] Real alpha() const noexcept { return alpha_; }

private:
    std::shared_ptr<Cell<HestonModel>> model_;
    GaussianQuadrature quadrature_;
    Real alpha_ = -0.5;
};

}  // namespace orvane
