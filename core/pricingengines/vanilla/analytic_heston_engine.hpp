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
#include "core/instruments/option_type.hpp"
#include "core/pricingengines/vanilla/ap_helper.hpp"
#include "core/pricingengines/vanilla/no_arbitrage_bounds.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/types.hpp"

namespace orvane {

class AnalyticHestonEngine final : public OneAssetOptionEngine {
public:
    static constexpr std::size_t MAX_INTEGRATION_ORDER = 192;
    // What a Gauss-Laguerre rule of this engine (and of the Bates engine)
    // achieves relative to S Dq + K Dr, and so how far past a no-arbitrage
    // bound a value may come out before it is refused: against an independent
    // quadrature, over 29 Heston sets (the literature's and index fits with v0
    // 0.005 to 0.2, 1 day to 10 years, strikes 40% to 250%), the values of
    // orders 144 to 192 within 1e-6 of their references left a bound by at
    // most 4.7e-9 (6.7e-9 for Bates); 99.5% of all values are within 1e-8.
    static constexpr Real RELATIVE_ACCURACY = 1e-8;
    // The shortest expiry the finest rule resolves, as the standard deviation
    // sqrt(v_avg t) of the log-return: below it the integrand decays over
    // more than the rule spans (expiries of hours, a day at low variance) and
    // values are off by 1e-6 to 1e-3 at every order.
    static constexpr Real SHORTEST_RESOLVED_DEVIATION = 0.01;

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

    // Whether the finest rule (192 points) prices the call of `helper` (its
    // undiscounted value `c` of the control variate given) inside `bounds`:
    // the expiry is long enough for the rule to resolve the integrand and its
    // value is admitted. Only a refusal asks, to name its remedy.
    [[nodiscard]] static bool finest_rule_prices(const ApHelper& helper, Real c, Real t, Real forward, Real strike,
                                                 Real discount, OptionType type, const NoArbitrageBounds& bounds);
    // The same for another engine's refusal: the analytic engine's own
    // integrand (its default contour) of the Heston model `chf`.
    [[nodiscard]] static bool finest_rule_prices(const HestonChf& chf, Real t, Real forward, Real strike,
                                                 Real discount, OptionType type, const NoArbitrageBounds& bounds);

    // The value only; at a zero time the discounted intrinsic value of the
    // forward, as the Black-Scholes engines give it. "nonfinite analytic
    // Heston price" rather than a NaN, and a value outside the no-arbitrage
    // bounds by more than RELATIVE_ACCURACY (S Dq + K Dr) fails with "analytic
    // Heston value {} is outside the no-arbitrage bounds [{}, {}]: " and
    // either "raise the integration order (now {}, at most 192)" where the
    // finest rule prices it or "use the COS Heston engine"; one past a bound
    // by no more is put on it.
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
