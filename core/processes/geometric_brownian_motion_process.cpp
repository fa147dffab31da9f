/*
 * Steps a process whose drift and volatility are both proportional to the state, using one Euler
 * step per call rather than the exact lognormal formula. Public operations check their arguments,
 * then share two helpers for the proportional terms, and results pass a finiteness check on the
 * way out. There is no mutable state, so calls may come in any order.
 */
#include "core/processes/geometric_brownian_motion_process.hpp"

#include <cmath>

#include "core/error.hpp"

namespace orvane {

namespace gbm_detail {

void check_time(Real t) { ORV_REQUIRE(std::isfinite(t) && t >= 0.0, "time must be finite and nonnegative"); }

void check_state(Real x) { ORV_REQUIRE(std::isfinite(x), "state must be finite"); }

void check_step(Real dt) { ORV_REQUIRE(std::isfinite(dt) && dt >= 0.0, "time step must be finite and nonnegative"); }

// Finite inputs can still overflow when multiplied, so computed values pass through here before
// they are returned or used further.
Real checked(Real value) {
    ORV_REQUIRE(std::isfinite(value), "process produced a nonfinite value");
    return value;
}

void check_shock(Real dw) { ORV_REQUIRE(std::isfinite(dw), "shock must be finite"); }

}  // namespace gbm_detail

std::shared_ptr<GeometricBrownianMotionProcess> GeometricBrownianMotionProcess::make(Real x0, Real mu,
                                                                                     Real volatility) {
    return std::make_shared<GeometricBrownianMotionProcess>(x0, mu, volatility);
}

GeometricBrownianMotionProcess::GeometricBrownianMotionProcess(Real x0, Real mu, Real volatility)
    : observable_(std::make_shared<const Observable>()), x0_(x0), mu_(mu), volatility_(volatility) {
    ORV_REQUIRE(std::isfinite(x0), "initial state must be finite");
    ORV_REQUIRE(std::isfinite(mu), "drift rate must be finite");
    ORV_REQUIRE(std::isfinite(volatility) && volatility >= 0.0, "volatility must be finite and nonnegative");
}

// "Unchecked" refers to the argument: the caller has validated x, while the product is still
// checked.
Real GeometricBrownianMotionProcess::drift_unchecked(Real x) const { return gbm_detail::checked(mu_ * x); }

Real GeometricBrownianMotionProcess::diffusion_unchecked(Real x) const { return gbm_detail::checked(volatility_ * x); }

Real GeometricBrownianMotionProcess::drift(Real t, Real x) const {
    gbm_detail::check_time(t);
    gbm_detail::check_state(x);
    return drift_unchecked(x);
}

Real GeometricBrownianMotionProcess::diffusion(Real t, Real x) const {
    gbm_detail::check_time(t);
    gbm_detail::check_state(x);
    return diffusion_unchecked(x);
}

Real GeometricBrownianMotionProcess::expectation(Real t0, Real x0, Real dt) const {
    gbm_detail::check_time(t0);
    gbm_detail::check_state(x0);
    gbm_detail::check_step(dt);
    // Returning early gives back the state exactly and skips the drift, so a state whose product
    // with mu would overflow is still accepted for a zero step.
    if (dt == 0.0) return x0;
    return gbm_detail::checked(x0 + dt * drift_unchecked(x0));
}

Real GeometricBrownianMotionProcess::std_deviation(Real t0, Real x0, Real dt) const {
    gbm_detail::check_time(t0);
    gbm_detail::check_state(x0);
    gbm_detail::check_step(dt);
    if (dt == 0.0) return 0.0;
    // The sign follows the state: x0 = -100, volatility 0.2 and dt = 0.25 give 0.5 * -20 = -10.
    return gbm_detail::checked(std::sqrt(dt) * diffusion_unchecked(x0));
}

Real GeometricBrownianMotionProcess::variance(Real t0, Real x0, Real dt) const {
    gbm_detail::check_time(t0);
    gbm_detail::check_state(x0);
    gbm_detail::check_step(dt);
    if (dt == 0.0) return 0.0;
    const Real sigma = diffusion_unchecked(x0);
    // Squaring drops the sign that std_deviation keeps, and it can overflow even though sigma is
    // finite, hence the second check.
    return gbm_detail::checked(dt * (sigma * sigma));
}

Real GeometricBrownianMotionProcess::evolve(Real t0, Real x0, Real dt, Real dw) const {
    gbm_detail::check_time(t0);
    gbm_detail::check_state(x0);
    gbm_detail::check_step(dt);
    gbm_detail::check_shock(dw);
    if (dt == 0.0) return x0;
    // Repeats the two moment formulas on the helpers, which avoids checking the arguments again.
    // With x0 = 100, mu = 0.05, volatility 0.2 and dt = 0.25, the mean is 101.25 and the deviation
    // 10, so dw = -1 gives 91.25 and dw = -11 gives -8.75.
    const Real mean = gbm_detail::checked(x0 + dt * drift_unchecked(x0));
    const Real std_dev = gbm_detail::checked(std::sqrt(dt) * diffusion_unchecked(x0));
    return gbm_detail::checked(mean + dw * std_dev);
}

}  // namespace orvane
