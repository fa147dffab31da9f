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
    // What the 64-point rule achieves relative to S Dq + K Dr, and so how far
    // past a no-arbitrage bound a value may come out before it is refused:
    // against an independent quadrature, over 29 Heston sets (the
    // literature's and index fits with v0 0.005 to 0.2, 1 day to 10 years,
    // strikes 40% to 250%) the values within 1e-6 of their references left a
    // bound by at most 4.3e-9.
    static constexpr Real RELATIVE_ACCURACY = 1e-8;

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

    // The value only; at a zero time the discounted intrinsic value of the
    // forward, as the Black-Scholes engines give it. "nonfinite exponentially
    // fitted Heston price" rather than a meaningless number, and a value
    // outside the no-arbitrage bounds by more than RELATIVE_ACCURACY (S Dq +
    // K Dr) fails with "exponentially fitted Heston value {} is outside the
    // no-arbitrage bounds [{}, {}]: its 64-point rule is too coarse here; " and
    // "use the analytic Heston engine with a higher integration order" where
    // that engine's finest rule prices it, else "use the COS Heston engine";
    // one past a bound by no more is put on it.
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
