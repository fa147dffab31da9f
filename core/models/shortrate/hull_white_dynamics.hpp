// HullWhiteDynamics: the short rate of the Hull-White tree, r = x + phi(t),
// with x an Ornstein-Uhlenbeck factor started at 0 and phi the deterministic
// shift fitted to the curve.
#pragma once

#include <memory>
#include <span>

#include "core/models/parameter.hpp"
#include "core/models/shortrate/short_rate_dynamics.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/types.hpp"

namespace orvane {

class HullWhiteDynamics final : public ShortRateDynamics {
public:
    // `process` is never null.
    HullWhiteDynamics(Parameter fitting, std::shared_ptr<StochasticProcess1D> process);

    // r - phi(t)
    [[nodiscard]] Real variable(Real t, Real r) const override { return r - fitting_.value(t); }
    // x + phi(t)
    [[nodiscard]] Real short_rate(Real t, Real x) const override { return x + fitting_.value(t); }
    // The same with phi(t) looked up once.
    void short_rates(Real t, std::span<Real> x) const override {
        const Real phi = fitting_.value(t);
        for (Real& v : x) v = v + phi;
    }
    [[nodiscard]] std::shared_ptr<StochasticProcess1D> process() const override { return process_; }

    [[nodiscard]] const Parameter& fitting() const noexcept { return fitting_; }

private:
    Parameter fitting_;
    std::shared_ptr<StochasticProcess1D> process_;
};

}  // namespace orvane
