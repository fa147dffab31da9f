/*
 * Fits the four SABR parameters alpha, beta, nu and rho to quoted volatilities by repeated
 * minimisation. The optimiser works on unbounded coordinates, which direct maps into the
 * admissible parameter ranges and sabr_inverse maps back. The constructor only stores and checks
 * the input; update computes the weights, runs the tries from different starting points and keeps
 * the one with the smallest error. The weights must be in place before errors_at or the cost
 * function is used.
 */
#include "core/math/interpolations/sabr_interpolation.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/problem.hpp"
#include "core/math/optimization/projected_cost_function.hpp"
#include "core/math/optimization/projection.hpp"
#include "core/math/randomnumbers/halton_rsg.hpp"
#include "core/pricingengines/black_formula.hpp"
#include "core/termstructures/volatility/sabr.hpp"
#include "support/assert.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace {

// sqrt(-ln 1e-7): beyond it exp(-x^2) is below the beta floor.
constexpr Real BETA_CUTOFF = 4.0147348170157295;
// 2.5 pi: beyond it rho sticks to its bound.
constexpr Real RHO_CUTOFF = 7.853981633974483;

// sabr_direct without the allocation, for the cost function.
std::array<Real, 4> direct(const Real* x) noexcept {
    std::array<Real, 4> p;
    // Quadratic near zero and linear from 5 on, which stops large coordinates from growing
    // quadratically. Both pieces give 25 + 1e-7 with slope 10 at 5, so the join is smooth. The
    // added 1e-7 keeps alpha, and likewise nu, strictly positive.
    p[0] = std::fabs(x[0]) < 5.0 ? x[0] * x[0] + 1e-7 : 10.0 * std::fabs(x[0]) - 25.0 + 1e-7;
    p[1] = std::fabs(x[1]) < BETA_CUTOFF ? std::exp(-(x[1] * x[1])) : 1e-7;
    p[2] = std::fabs(x[2]) < 5.0 ? x[2] * x[2] + 1e-7 : 10.0 * std::fabs(x[2]) - 25.0 + 1e-7;
    // The sine reaches 1 at 2.5 pi, so the constant continues it without a jump.
    if (std::fabs(x[3]) < RHO_CUTOFF) {
        p[3] = 0.9999 * std::sin(x[3]);
    } else {
        p[3] = x[3] > 0.0 ? 0.9999 : -0.9999;
    }
    return p;
}

}  // namespace

// The bound is the largest rho that direct can return. A held value beyond it would leave the
// domain of the arcsine in sabr_inverse.
void validate_held_sabr_rho(Real rho) {
    // Written to fail on NaN.
    ORV_REQUIRE(std::fabs(rho) <= 0.9999, "rho must be in [-0.9999, 0.9999] when held: {} not allowed", rho);
}

Array SABRInterpolation::sabr_direct(const Array& x) {
    ORV_ASSERT(x.size() >= 4, "sabr_direct needs four coordinates");
    const std::array<Real, 4> p = direct(x.data().data());
    return Array{p[0], p[1], p[2], p[3]};
}

Array SABRInterpolation::sabr_inverse(const Array& parameters) {
    ORV_ASSERT(parameters.size() >= 4, "sabr_inverse needs four parameters");
    // Returns the non-negative coordinate for alpha, beta and nu, though direct is even in those
    // three. The threshold 25.0000001 is the value of direct at 5, where its pieces meet: alpha =
    // 35.0000001 takes the linear branch and gives (35 + 25) / 10 = 6, which direct maps back to
    // 60 - 25 + 1e-7. An alpha or nu below 1e-7, or a beta above 1, has no real coordinate and
    // yields NaN.
    const Real alpha = parameters[0];
    const Real nu = parameters[2];
    return Array{alpha < 25.0000001 ? std::sqrt(alpha - 1e-7) : (alpha - 1e-7 + 25.0) / 10.0,
                 std::sqrt(-std::log(parameters[1])),
                 nu < 25.0000001 ? std::sqrt(nu - 1e-7) : (nu - 1e-7 + 25.0) / 10.0,
                 std::asin(parameters[3] / 0.9999)};
}

Real SABRInterpolation::model_vol(std::span<const Real> parameters, VolatilityType volatility_type, Real strike,
                                  Real forward, Real expiry_time) {
    try {
        return unsafe_sabr_volatility(volatility_type, strike, forward, expiry_time, parameters[0], parameters[1],
                                      parameters[2], parameters[3]);
    } catch (const CoreError&) {
        fatal("shifted-lognormal SABR volatility is infallible");
    }
}

Array SabrCostFunction::values(const Array& x) const {
    const std::array<Real, 4> p = direct(x.data().data());
    Array residuals = Array::with_size(strikes_.size());
    for (std::size_t i = 0; i < strikes_.size(); ++i) {
        const Real model = SABRInterpolation::model_vol(p, volatility_type_, strikes_[i], forward_, expiry_time_);
        // The root of the weight makes the squared residuals add up to what value returns: weight
        // 0.25 and difference 0.02 give 0.01, whose square 0.0001 equals 0.25 * 0.0004.
        residuals[i] = (model - volatilities_[i]) * std::sqrt(weights_[i]);
    }
    return residuals;
}

Real SabrCostFunction::value(const Array& x) const {
    const std::array<Real, 4> p = direct(x.data().data());
    Real sum = 0.0;
    for (std::size_t i = 0; i < strikes_.size(); ++i) {
        const Real diff = SABRInterpolation::model_vol(p, volatility_type_, strikes_[i], forward_, expiry_time_) -
                          volatilities_[i];
        sum += weights_[i] * (diff * diff);
    }
    return sum;
}

SABRInterpolation::SABRInterpolation(std::vector<Real> strikes, std::vector<Real> volatilities, Real expiry_time,
                                     Real forward, Real alpha, Real beta, Real nu, Real rho,
                                     std::array<bool, 4> is_parameter_fixed, bool vega_weighted,
                                     EndCriteria end_criteria, Real error_accept, std::size_t max_guesses,
                                     VolatilityType volatility_type)
    : strikes_(std::move(strikes)),
      volatilities_(std::move(volatilities)),
      expiry_time_(expiry_time),
      forward_(forward),
      alpha_(alpha),
      beta_(beta),
      nu_(nu),
      rho_(rho),
      end_criteria_(end_criteria),
      error_accept_(error_accept),
      max_guesses_(max_guesses),
      rms_error_(std::numeric_limits<Real>::quiet_NaN()),
      max_error_(std::numeric_limits<Real>::quiet_NaN()),
      is_parameter_fixed_(is_parameter_fixed),
      vega_weighted_(vega_weighted),
      volatility_type_(volatility_type) {
    // Both errors are NaN and the weights empty until update has run. The comparisons with zero
    // below also refuse NaN.
    ORV_REQUIRE(!strikes_.empty(), "strikes must not be empty");
    ORV_REQUIRE(strikes_.size() == volatilities_.size(), "strikes and volatilities must have the same length");
    ORV_REQUIRE(expiry_time_ > 0.0, "expiry time must be positive: {} not allowed", expiry_time_);
    ORV_REQUIRE(forward_ > 0.0, "forward must be positive: {} not allowed", forward_);
    ORV_REQUIRE(volatility_type_ != VolatilityType::Normal,
                "normal (Bachelier) SABR calibration is not provided: only the lognormal form can be fitted");
}

SABRInterpolation::Errors SABRInterpolation::errors_at(const std::array<Real, 4>& parameters) const {
    const std::size_t n = strikes_.size();
    Real sum = 0.0;
    Real max = -MAX_REAL;
    for (std::size_t i = 0; i < n; ++i) {
        const Real diff =
            model_vol(parameters, VolatilityType::ShiftedLognormal, strikes_[i], forward_, expiry_time_) -
            volatilities_[i];
        sum += weights_[i] * (diff * diff);
        // fmax skips a NaN difference
        max = std::fmax(max, std::fabs(diff));
    }
    const Real count = static_cast<Real>(n);
    const Real dof = n == 1 ? 1.0 : static_cast<Real>(n - 1);
    // The weights sum to 1, so multiplying by the count turns the weighted mean square into a sum
    // before dividing by n - 1. Five equal weights with differences of 0.01 give sqrt(5 * 0.0001 /
    // 4), about 0.0112. A single strike divides by 1 instead of 0.
    return Errors{std::sqrt(count * sum / dof), max};
}

void SABRInterpolation::update(OptimizationMethod& method) {
    const std::size_t n = strikes_.size();

    // 1. Weights, stored before the fit: the cost function reads them.
    if (vega_weighted_) {
        std::vector<Real> vegas(n);
        Real total = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const Real vol = volatilities_[i];
            // The derivative is taken at the total standard deviation, so a volatility of 0.2 over
            // 4 years enters as 0.4.
            vegas[i] = black_formula_std_dev_derivative(strikes_[i], forward_, std::sqrt(vol * vol * expiry_time_),
                                                        1.0, 0.0);
            total += vegas[i];
        }
        // Scaling to a sum of 1 puts vega weights on the same footing as the equal weights, which
        // errors_at relies on.
        for (Real& w : vegas) w /= total;
        weights_ = std::move(vegas);
    } else {
        weights_.assign(n, 1.0 / static_cast<Real>(n));
    }

    const std::array<Real, 4> given{alpha_, beta_, nu_, rho_};

    // 2. Nothing free: measure the given parameters and stop.
    std::size_t free_count = 0;
    // The count is also the dimension of the Halton sequence, so each free parameter gets one
    // coordinate per draw.
    for (const bool fixed : is_parameter_fixed_)
        if (!fixed) ++free_count;
    if (free_count == 0) {
        const Errors errors = errors_at(given);
        rms_error_ = errors.rms;
        max_error_ = errors.max;
        end_criteria_type_ = EndCriteriaType::None;
        return;
    }

    // 3. A fresh sequence on every update keeps fits reproducible.
    HaltonRsg halton(free_count);
    const std::vector<bool> fixed_mask(is_parameter_fixed_.begin(), is_parameter_fixed_.end());
    const SabrCostFunction cost(strikes_, volatilities_, weights_, forward_, expiry_time_, volatility_type_);
    const NoConstraint no_constraint;

    // 4. The tries.
    std::array<Real, 4> best = given;
    // If no try yields an error below this, the given parameters are kept and the end type stays
    // None.
    Real best_error = MAX_REAL;
    EndCriteriaType best_type = EndCriteriaType::None;
    for (std::size_t k = 0;; ++k) {
        // A large guess budget can run for long: one poll per minimisation.
        poll_interrupt();
        // The first try starts from the given values; later ones replace only the free parameters,
        // so fixed ones keep their given value throughout.
        std::array<Real, 4> start = given;
        if (k > 0) {
            const std::vector<Real>& u = halton.next_sequence();
            // Coordinates go to the free parameters in the order beta, alpha,
            // nu, rho; beta first because the alpha draw scales with it.
            std::size_t j = 0;
            if (!is_parameter_fixed_[1]) start[1] = 0.999998 * u[j++] + 1e-6;
            if (!is_parameter_fixed_[0]) {
                start[0] = 0.999998 * u[j++] + 1e-6;
                // Scales alpha to the level of the forward: at beta 0.5 a forward of 0.04 gives a
                // factor of 0.2. Near beta 1 the factor is close to 1 and is skipped.
                if (start[1] < 0.999) start[0] *= std::pow(forward_, 1.0 - start[1]);
            }
            if (!is_parameter_fixed_[2]) start[2] = 1.5 * u[j++] + 1e-6;
            if (!is_parameter_fixed_[3]) start[3] = 0.999999 * (2.0 * u[j++] - 1.0);
        }

        // The minimiser sees only the free coordinates. The fixed ones stay at their values in x,
        // and include puts them back before the result is mapped to parameters.
        const Array x = sabr_inverse(Array{start[0], start[1], start[2], start[3]});
        const ProjectedCostFunction projected(Projection(x, fixed_mask), cost);
        Problem problem(projected, no_constraint, projected.projection().project(x));
        const EndCriteriaType type = method.minimize(problem, end_criteria_);

        const Array candidate_x = projected.projection().include(problem.current_value());
        const std::array<Real, 4> candidate = direct(candidate_x.data().data());
        // Tries are compared by the same error that is reported at the end, not by the minimiser's
        // own cost.
        const Real error = errors_at(candidate).rms;
        // A NaN error never wins.
        const bool improved = error < best_error;
        if (improved) {
            best = candidate;
            best_error = error;
            best_type = type;
        }
        // Tested after the try, so at least one runs even with a guess budget of 0. A budget of 50
        // ends after k = 49, or earlier once an improved try meets the accepted error.
        if (k + 1 >= max_guesses_ || (improved && error <= error_accept_)) break;
    }

    // 5. Store the accepted try.
    alpha_ = best[0];
    beta_ = best[1];
    nu_ = best[2];
    rho_ = best[3];
    end_criteria_type_ = best_type;
    // Measured again because the loop kept only the root mean square error, not the maximum.
    const Errors errors = errors_at(best);
    rms_error_ = errors.rms;
    max_error_ = errors.max;
}

}  // namespace orvane
