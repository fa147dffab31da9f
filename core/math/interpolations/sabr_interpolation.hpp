// SABRInterpolation: fits the four SABR parameters (alpha, beta, nu, rho) of
// one smile to volatilities quoted at a set of strikes, for one expiry and
// one forward. The SABR swaption cube runs one fit per node.
//
// The fit minimises the weighted squared volatility differences with the
// caller's optimisation method over unconstrained coordinates (sabr_direct
// keeps every point admissible), keeps any subset of the parameters fixed,
// and restarts from deterministic Halton guesses until a try is good enough
// or the guess budget is spent. Only the lognormal form exists.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/optimization/cost_function.hpp"
#include "core/math/optimization/end_criteria.hpp"
#include "core/math/optimization/method.hpp"
#include "core/termstructures/volatility/volatility_type.hpp"
#include "core/types.hpp"

namespace orvane {

// The cost of one fit: residuals (model_vol_i - volatility_i) sqrt(weight_i)
// at the parameters sabr_direct(x). It refers to the fit's data and must not
// outlive it.
class SabrCostFunction final : public CostFunction {
public:
    SabrCostFunction(std::span<const Real> strikes, std::span<const Real> volatilities,
                     std::span<const Real> weights, Real forward, Real expiry_time, VolatilityType volatility_type)
        : strikes_(strikes),
          volatilities_(volatilities),
          weights_(weights),
          forward_(forward),
          expiry_time_(expiry_time),
          volatility_type_(volatility_type) {}

    [[nodiscard]] Array values(const Array& x) const override;
    // sum_i weight_i (model_vol_i - volatility_i)^2, in strike order.
    [[nodiscard]] Real value(const Array& x) const override;

private:
    std::span<const Real> strikes_;
    std::span<const Real> volatilities_;
    std::span<const Real> weights_;
    Real forward_;
    Real expiry_time_;
    VolatilityType volatility_type_;
};

// Refuses a rho that the fit cannot hold at its guess: the parameter maps
// carry rho through arcsin(rho / 0.9999), so only [-0.9999, 0.9999] comes
// back as given ("rho must be in [-0.9999, 0.9999] when held: {} not
// allowed"). NaN is refused.
void validate_held_sabr_rho(Real rho);

class SABRInterpolation {
public:
    // Takes the market data; fits nothing yet and does not validate the
    // guesses. Fails, in this order, with "strikes must not be empty",
    // "strikes and volatilities must have the same length", "expiry time must
    // be positive: {} not allowed", "forward must be positive: {} not
    // allowed" and, for VolatilityType::Normal, a message beginning "normal
    // (Bachelier) SABR calibration". is_parameter_fixed: alpha, beta, nu, rho.
    SABRInterpolation(std::vector<Real> strikes, std::vector<Real> volatilities, Real expiry_time, Real forward,
                      Real alpha, Real beta, Real nu, Real rho, std::array<bool, 4> is_parameter_fixed,
                      bool vega_weighted, EndCriteria end_criteria, Real error_accept, std::size_t max_guesses,
                      VolatilityType volatility_type);

    // Fits from the parameters currently stored (after a fit, the fitted
    // ones), with a fresh Halton sequence: equal inputs give equal fits. Try
    // 0 starts from the stored parameters, try k from the k-th Halton point;
    // the search stops once a try improves the best error to error_accept or
    // less, or after max_guesses tries (at least one). With every parameter
    // fixed nothing is minimised and only the errors are computed. Errors of
    // the vega weights, the projection and the method are returned; a failed
    // update keeps the parameters, the errors and the stop reason (only the
    // weights may be new).
    void update(OptimizationMethod& method);

    [[nodiscard]] Real alpha() const noexcept { return alpha_; }
    [[nodiscard]] Real beta() const noexcept { return beta_; }
    [[nodiscard]] Real nu() const noexcept { return nu_; }
    [[nodiscard]] Real rho() const noexcept { return rho_; }
    // sqrt(n sum_i w_i (m_i - sigma_i)^2 / (n - 1)), n - 1 read as 1 for one
    // strike; NaN before the first update.
    [[nodiscard]] Real rms_error() const noexcept { return rms_error_; }
    // The largest |m_i - sigma_i| (NaN differences skipped); NaN before the
    // first update.
    [[nodiscard]] Real max_error() const noexcept { return max_error_; }
    // The stop reason of the accepted try; None before the first update and
    // when every parameter is fixed.
    [[nodiscard]] EndCriteriaType end_criteria_type() const noexcept { return end_criteria_type_; }
    // Empty before the first update; 1/n each, or Black vegas summing to 1.
    [[nodiscard]] const std::vector<Real>& weights() const noexcept { return weights_; }

    [[nodiscard]] const std::vector<Real>& strikes() const noexcept { return strikes_; }
    [[nodiscard]] const std::vector<Real>& volatilities() const noexcept { return volatilities_; }
    [[nodiscard]] Real expiry_time() const noexcept { return expiry_time_; }
    [[nodiscard]] Real forward() const noexcept { return forward_; }
    [[nodiscard]] const std::array<bool, 4>& is_parameter_fixed() const noexcept { return is_parameter_fixed_; }
    [[nodiscard]] bool vega_weighted() const noexcept { return vega_weighted_; }
    [[nodiscard]] const EndCriteria& end_criteria() const noexcept { return end_criteria_; }
    [[nodiscard]] Real error_accept() const noexcept { return error_accept_; }
    [[nodiscard]] std::size_t max_guesses() const noexcept { return max_guesses_; }
    [[nodiscard]] VolatilityType volatility_type() const noexcept { return volatility_type_; }

    // Unconstrained coordinates (at least four) to admissible parameters
    // (alpha, beta, nu, rho): alpha, nu in [1e-7, inf), beta in [1e-7, 1],
    // rho in [-0.9999, 0.9999].
    [[nodiscard]] static Array sabr_direct(const Array& x);
    // Parameters (alpha, beta, nu, rho) to coordinates; sabr_direct undoes it
    // up to rounding (a beta of 0 comes back as 1e-7).
    [[nodiscard]] static Array sabr_inverse(const Array& parameters);
    // unsafe_sabr_volatility at parameters (alpha, beta, nu, rho); only ever
    // asked for the lognormal form, where the formula cannot fail (a failure
    // is fatal).
    [[nodiscard]] static Real model_vol(std::span<const Real> parameters, VolatilityType volatility_type, Real strike,
                                        Real forward, Real expiry_time);

private:
    struct Errors {
        Real rms;
        Real max;
    };
    [[nodiscard]] Errors errors_at(const std::array<Real, 4>& parameters) const;

    std::vector<Real> strikes_;
    std::vector<Real> volatilities_;
    std::vector<Real> weights_;
    Real expiry_time_;
    Real forward_;
    Real alpha_;
    Real beta_;
    Real nu_;
    Real rho_;
    EndCriteria end_criteria_;
    Real error_accept_;
    std::size_t max_guesses_;
    Real rms_error_;
    Real max_error_;
    std::array<bool, 4> is_parameter_fixed_;
    bool vega_weighted_;
    VolatilityType volatility_type_;
    EndCriteriaType end_criteria_type_ = EndCriteriaType::None;
};

}  // namespace orvane
