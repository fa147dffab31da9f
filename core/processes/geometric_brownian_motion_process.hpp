// GeometricBrownianMotionProcess: dX = mu X dt + volatility X dW, with Euler
// moments and steps. Any finite state is accepted, negative ones included (a
// large shock can carry the state across zero); standard deviations keep the
// sign of the state. Reads no market data and never notifies. Immutable.
//
// Every operation checks its arguments in the order time, state, step, shock,
// and refuses a nonfinite result (intermediate drift and diffusion included).
#pragma once

#include <memory>

#include "core/patterns/observer.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/types.hpp"

namespace orvane {

class GeometricBrownianMotionProcess final : public StochasticProcess1D {
public:
    // Fails with "initial state must be finite", "drift rate must be finite"
    // or "volatility must be finite and nonnegative", in that order.
    [[nodiscard]] static std::shared_ptr<GeometricBrownianMotionProcess> make(Real x0, Real mu, Real volatility);
    GeometricBrownianMotionProcess(Real x0, Real mu, Real volatility);

    [[nodiscard]] const Observable& observable() const override { return *observable_; }

    [[nodiscard]] Real x0() const override { return x0_; }
    // mu * x
    [[nodiscard]] Real drift(Real t, Real x) const override;
    // volatility * x
    [[nodiscard]] Real diffusion(Real t, Real x) const override;
    // x0 + dt * drift (x0 when dt = 0)
    [[nodiscard]] Real expectation(Real t0, Real x0, Real dt) const override;
    // sqrt(dt) * diffusion (0 when dt = 0)
    [[nodiscard]] Real std_deviation(Real t0, Real x0, Real dt) const override;
    // dt * diffusion^2 (0 when dt = 0)
    [[nodiscard]] Real variance(Real t0, Real x0, Real dt) const override;
    // expectation + dw * std_deviation (x0 when dt = 0, after the shock check)
    [[nodiscard]] Real evolve(Real t0, Real x0, Real dt, Real dw) const override;

    [[nodiscard]] Real mu() const noexcept { return mu_; }
    [[nodiscard]] Real volatility() const noexcept { return volatility_; }

private:
    [[nodiscard]] Real drift_unchecked(Real x) const;
    [[nodiscard]] Real diffusion_unchecked(Real x) const;

    std::shared_ptr<const Observable> observable_;
    Real x0_;
    Real mu_;
    Real volatility_;
};

}  // namespace orvane
