/*
 * Supplies the default steps and moments that concrete processes inherit. The vector moments
 * freeze drift and diffusion at the start of the step, while the scalar step relies on moments the
 * process itself provides. Both grid evolver defaults fall back to stepping one interval at a time
 * through the process.
 */
#include "core/processes/stochastic_process.hpp"

#include <cmath>

#include "core/error.hpp"
#include "support/fatal.hpp"

namespace orvane {

Array StochasticProcess::expectation(Real t0, const Array& x0, Real dt) const {
    return apply(x0, drift(t0, x0) * dt);
}

Matrix StochasticProcess::std_deviation(Real t0, const Array& x0, Real dt) const {
    return diffusion(t0, x0) * std::sqrt(dt);
}

Matrix StochasticProcess::covariance(Real t0, const Array& x0, Real dt) const {
    const Matrix d = diffusion(t0, x0);
    return (d * d.transpose()) * dt;
}

void StochasticProcess::initial_values_into(std::span<Real> out) const {
    const Array x = initial_values();
    // The size is checked before the copy so that a short buffer is never overrun; entries beyond
    // the state in a longer one stay untouched.
    if (out.size() < x.size()) fatal("initial state buffer too short");
    for (std::size_t j = 0; j < x.size(); ++j) out[j] = x[j];
}

Array StochasticProcess::evolve(Real t0, const Array& x0, Real dt, const Array& dw) const {
    Array out = Array::with_size(size());
    evolve_into(t0, x0.data(), dt, dw.data(), out.data());
    return out;
}

std::unique_ptr<MultiGridEvolver> StochasticProcess::grid_evolver(std::span<const Real> times,
                                                                  std::span<const Real> dt) const {
    return std::make_unique<StepwiseMultiGridEvolver>(*this, times, dt);
}

Real StochasticProcess1D::evolve(Real t0, Real x0, Real dt, Real dw) const {
    // The shock enters through apply, so a process that overrides apply changes how the state
    // moves without replacing this step. With the default, expectation 1.0, deviation 0.2 and dw =
    // -0.5 give 0.9.
    return apply(expectation(t0, x0, dt), std_deviation(t0, x0, dt) * dw);
}

Real StochasticProcess1D::apply(Real x0, Real dx) const noexcept { return x0 + dx; }

Real StochasticProcess1D::time(Date) const { ORV_FAIL("date/time conversion not supported"); }

std::unique_ptr<GridEvolver> StochasticProcess1D::grid_evolver(std::span<const Real> times,
                                                               std::span<const Real> dt) const {
    return std::make_unique<StepwiseGridEvolver>(*this, times, dt);
}

}  // namespace orvane
