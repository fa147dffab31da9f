// The two process interfaces that engines, meshers, path generators and the
// path kernels drive: StochasticProcess for a vector state (Heston, GJR-GARCH)
// and StochasticProcess1D for a scalar state (Black-Scholes, geometric
// Brownian motion, Ornstein-Uhlenbeck). Engines hold any implementation behind
// a std::shared_ptr to the interface and register with its observable.
//
// Fallible operations throw CoreError; `apply` has no error channel. The
// vector `evolve` is the Monte Carlo hot path: implementations write the new
// state into a caller's buffer (evolve_into) and allocate nothing there; the
// value-returning `evolve` wraps it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "core/math/array.hpp"
#include "core/math/matrix.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/grid_evolver.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class StochasticProcess : public AsObservable {
public:
    // Count of state variables.
    [[nodiscard]] virtual std::size_t size() const = 0;
    // Count of independent Brownian shocks one step consumes.
    [[nodiscard]] virtual std::size_t factors() const = 0;
    // The state at time 0 (size() entries).
    [[nodiscard]] virtual Array initial_values() const = 0;
    // initial_values() written into `out` (size() entries), for the Monte
    // Carlo path loop, which reads it once per path; the default copies
    // initial_values(), an implementation may avoid the allocation.
    virtual void initial_values_into(std::span<Real> out) const;
    [[nodiscard]] virtual Array drift(Real t, const Array& x) const = 0;
    // size() x factors().
    [[nodiscard]] virtual Matrix diffusion(Real t, const Array& x) const = 0;

    // Euler rules; errors of drift, diffusion and apply pass through.
    // apply(x0, drift(t0, x0) * dt)
    [[nodiscard]] virtual Array expectation(Real t0, const Array& x0, Real dt) const;
    // diffusion(t0, x0) * sqrt(dt)
    [[nodiscard]] virtual Matrix std_deviation(Real t0, const Array& x0, Real dt) const;
    // D * transpose(D) * dt with D = diffusion(t0, x0)
    [[nodiscard]] virtual Matrix covariance(Real t0, const Array& x0, Real dt) const;

    // One step of length dt from x0 driven by the standard normal shocks dw
    // (factors() entries), written into `out` (size() entries; it may be x0
    // itself). A span shorter than its count is a FatalError.
    virtual void evolve_into(Real t0, std::span<const Real> x0, Real dt, std::span<const Real> dw,
                             std::span<Real> out) const = 0;
    // evolve_into a fresh array.
    [[nodiscard]] Array evolve(Real t0, const Array& x0, Real dt, const Array& dw) const;

    // The state x0 moved by the increment dx.
    [[nodiscard]] virtual Array apply(const Array& x0, const Array& dx) const = 0;
    // The process time of a date.
    [[nodiscard]] virtual Real time(Date date) const = 0;
    // The steps over the grid `times` (steps `dt`), for a caller that keeps
    // the inputs fixed while it uses the evolver (see MultiGridEvolver). The
    // default steps with `evolve_into`.
    [[nodiscard]] virtual std::unique_ptr<MultiGridEvolver> grid_evolver(std::span<const Real> times,
                                                                         std::span<const Real> dt) const;

protected:
    StochasticProcess() = default;
    StochasticProcess(const StochasticProcess&) = default;
    StochasticProcess& operator=(const StochasticProcess&) = default;
};

class StochasticProcess1D : public AsObservable {
public:
    // The state at time 0.
    [[nodiscard]] virtual Real x0() const = 0;
    [[nodiscard]] virtual Real drift(Real t, Real x) const = 0;
    [[nodiscard]] virtual Real diffusion(Real t, Real x) const = 0;
    [[nodiscard]] virtual Real expectation(Real t0, Real x0, Real dt) const = 0;
    [[nodiscard]] virtual Real std_deviation(Real t0, Real x0, Real dt) const = 0;
    [[nodiscard]] virtual Real variance(Real t0, Real x0, Real dt) const = 0;
    // apply(expectation(t0, x0, dt), std_deviation(t0, x0, dt) * dw); their
    // errors pass through.
    [[nodiscard]] virtual Real evolve(Real t0, Real x0, Real dt, Real dw) const;
    // x0 + dx
    [[nodiscard]] virtual Real apply(Real x0, Real dx) const noexcept;
    // Fails with "date/time conversion not supported".
    [[nodiscard]] virtual Real time(Date date) const;
    // The steps over the grid `times` (steps `dt`), for a caller that keeps
    // the inputs fixed while it uses the evolver (see GridEvolver). The
    // default steps with `evolve`; a process whose steps read term structures
    // computes their state-independent part here, once.
    [[nodiscard]] virtual std::unique_ptr<GridEvolver> grid_evolver(std::span<const Real> times,
                                                                    std::span<const Real> dt) const;

protected:
    StochasticProcess1D() = default;
    StochasticProcess1D(const StochasticProcess1D&) = default;
    StochasticProcess1D& operator=(const StochasticProcess1D&) = default;
};

}  // namespace orvane
