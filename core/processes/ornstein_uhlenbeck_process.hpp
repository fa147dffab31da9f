// OrnsteinUhlenbeckProcess: dX = speed (level - X) dt + volatility dW, with
// exact Gaussian moments; the default evolve is therefore the exact
// transition. It reads no market data and never notifies; it owns an
// observable because the interface asks for one. Immutable.
#pragma once

#include <memory>

#include "core/patterns/observer.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/types.hpp"

namespace orvane {

class OrnsteinUhlenbeckProcess final : public StochasticProcess1D {
public:
    // Fails with "negative volatility given" unless volatility >= 0 (NaN
    // fails too); nothing else is checked.
    [[nodiscard]] static std::shared_ptr<OrnsteinUhlenbeckProcess> make(Real speed, Real volatility, Real x0 = 0.0,
                                                                        Real level = 0.0);
    OrnsteinUhlenbeckProcess(Real speed, Real volatility, Real x0, Real level);

    [[nodiscard]] const Observable& observable() const override { return *observable_; }

    [[nodiscard]] Real x0() const override { return x0_; }
    // speed * (level - x)
    [[nodiscard]] Real drift(Real t, Real x) const override;
    // volatility
    [[nodiscard]] Real diffusion(Real t, Real x) const override;
    // level + (x0 - level) * exp(-speed * dt)
    [[nodiscard]] Real expectation(Real t0, Real x0, Real dt) const override;
    // sqrt(variance)
    [[nodiscard]] Real std_deviation(Real t0, Real x0, Real dt) const override;
    // volatility^2 dt when |speed| < 2^-26, else
    // volatility^2 / (2 speed) (1 - exp(-2 speed dt)).
    [[nodiscard]] Real variance(Real t0, Real x0, Real dt) const override;

    [[nodiscard]] Real speed() const noexcept { return speed_; }
    [[nodiscard]] Real level() const noexcept { return level_; }
    [[nodiscard]] Real volatility() const noexcept { return volatility_; }

private:
    std::shared_ptr<const Observable> observable_;
    Real x0_;
    Real speed_;
    Real level_;
    Real volatility_;
};

}  // namespace orvane
