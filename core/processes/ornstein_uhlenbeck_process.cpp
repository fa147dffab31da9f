/*
 * Gives the mean and variance of a mean-reverting Gaussian step in closed form. The coefficients
 * do not depend on time, so the start time is ignored throughout, and the variance ignores the
 * state as well.
 */
#include "core/processes/ornstein_uhlenbeck_process.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

namespace ou_detail {
// Below this speed the exponential form loses every digit to cancellation.
constexpr Real SMALL_SPEED = 1.4901161193847656e-8;  // 2^-26
}  // namespace ou_detail

std::shared_ptr<OrnsteinUhlenbeckProcess> OrnsteinUhlenbeckProcess::make(Real speed, Real volatility, Real x0,
                                                                         Real level) {
    return std::make_shared<OrnsteinUhlenbeckProcess>(speed, volatility, x0, level);
}

OrnsteinUhlenbeckProcess::OrnsteinUhlenbeckProcess(Real speed, Real volatility, Real x0, Real level)
    : observable_(std::make_shared<const Observable>()),
      x0_(x0),
      speed_(speed),
      level_(level),
      volatility_(volatility) {
    ORV_REQUIRE(volatility >= 0.0, "negative volatility given");
}

Real OrnsteinUhlenbeckProcess::drift(Real, Real x) const { return speed_ * (level_ - x); }

Real OrnsteinUhlenbeckProcess::diffusion(Real, Real) const { return volatility_; }

Real OrnsteinUhlenbeckProcess::expectation(Real, Real x0, Real dt) const {
    return level_ + (x0 - level_) * std::exp(-speed_ * dt);
}

Real OrnsteinUhlenbeckProcess::std_deviation(Real t0, Real x0, Real dt) const {
    return std::sqrt(variance(t0, x0, dt));
}

Real OrnsteinUhlenbeckProcess::variance(Real, Real, Real dt) const {
    // At speed 0 the general formula would be 0/0, and volatility^2 dt is its limit. Testing the
    // magnitude lets larger negative speeds through to that formula, where two negative factors
    // still give a positive variance for dt > 0. With speed 0.5, volatility 0.2 and dt 1 it gives
    // 0.04 * (1 - exp(-1)), about 0.0253.
    if (std::fabs(speed_) < ou_detail::SMALL_SPEED) return volatility_ * volatility_ * dt;
    return volatility_ * (volatility_ * 0.5) / speed_ * (1.0 - std::exp(dt * (-2.0 * speed_)));
}

}  // namespace orvane
