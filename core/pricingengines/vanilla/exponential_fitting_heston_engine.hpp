// ExponentialFittingHestonEngine: European plain-vanilla options under a
// Heston model with the control-variate integrand of the analytic engine
// (ApHelper), integrated by one fixed 64-point rule of FITTING_TABLE: the row
// whose key is nearest to the integrand's oscillation frequency ln(F/K) times
// the abscissa scaling, the scaling then moved so that the frequency lands on
// the key exactly (Gauss-Laguerre, row 0, near the money). Exponential fitting
// after Ixaru, "Operations on oscillatory functions", Comput. Phys. Commun.
// 105, 1997. A calculation costs exactly 64 integrand evaluations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/models/equity/heston_model.hpp"
#include "core/patterns/cell.hpp"
#include "core/pricingengines/vanilla/ap_helper.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/types.hpp"

namespace orvane {

// The members other than Optimal share their values with ApHelper::ControlVariate.
enum class ExponentialFittingControlVariate : std::uint8_t {
    Optimal = 0,
    AndersenPiterbarg = 1,
    AndersenPiterbargOptCV = 2,
    AsymptoticChF = 3,
    AngledContour = 4,
    AngledContourNoCV = 5,
};

class ExponentialFittingHestonEngine final : public OneAssetOptionEngine {
public:
    // "positive finite integration scaling required" for a given scaling that
    // is not in (0, inf), "finite alpha required", and with AsymptoticChF
    // "asymptotic control variate requires alpha = -0.5"; then registers with
    // the model. Without a scaling each calculation picks its own.
    ExponentialFittingHestonEngine(std::shared_ptr<Cell<HestonModel>> model,
                                   ExponentialFittingControlVariate control_variate, std::optional<Real> scaling,
                                   Real alpha);
    [[nodiscard]] static std::shared_ptr<ExponentialFittingHestonEngine> make(
        std::shared_ptr<Cell<HestonModel>> model,
        ExponentialFittingControlVariate control_variate = ExponentialFittingControlVariate::Optimal,
        std::optional<Real> scaling = std::nullopt, Real alpha = -0.5);

    // The row of FITTING_TABLE for the frequency u >= 0: the nearest key above
    // 0 (ties take the upper row), row 146 beyond the last key.
    [[nodiscard]] static std::size_t fitting_row(Real u) noexcept;

    // The value only; "nonfinite exponentially fitted Heston price" rather
    // than a meaningless number, and a value outside the no-arbitrage bounds
    // beyond rounding fails with "exponentially fitted Heston value {} is
    // outside the no-arbitrage bounds [{}, {}]: its 64-point rule is too
    // coarse here; use the analytic Heston engine with a higher integration
    // order"; one past a bound by no more than rounding is put on it.
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<Cell<HestonModel>>& model() const noexcept { return model_; }
    [[nodiscard]] ExponentialFittingControlVariate control_variate() const noexcept { return control_variate_; }
    [[nodiscard]] std::optional<Real> scaling() const noexcept { return scaling_; }
    [[nodiscard]] Real alpha() const noexcept { return alpha_; }

private:
    std::shared_ptr<Cell<HestonModel>> model_;
    ExponentialFittingControlVariate control_variate_;
    std::optional<Real> scaling_;
    Real alpha_;
};

}  // namespace orvane
