// GridEvolver and MultiGridEvolver: the steps of a one-dimensional or a
// multi-factor process over one fixed time grid, for a caller that holds the process's inputs fixed while it draws
// paths (one engine calculation). A process may compute what its steps need
// that does not depend on the state (forward rates, accrued variances) once,
// when the evolver is made, instead of reading its term structures at every
// step of every path. Paths are bit for bit those of `evolve` step by step,
// errors included and in the same place.
//
// Never keep an evolver across calculations: the inputs may move between
// them. The process and the grid's times must outlive it.
#pragma once

#include <cstddef>
#include <span>

#include "core/types.hpp"

namespace orvane {

class StochasticProcess;
class StochasticProcess1D;

class GridEvolver {
public:
    virtual ~GridEvolver() = default;
    GridEvolver(const GridEvolver&) = delete;
    GridEvolver& operator=(const GridEvolver&) = delete;

    // path[0] holds the start; writes path[i] = evolve(t[i-1], path[i-1],
    // dt[i-1], z[i-1]) for i = 1 .. steps, with -z[i-1] when `negate`.
    // `z` holds at least `steps` shocks and `path` steps + 1 values.
    virtual void evolve_path(std::span<const Real> z, bool negate, std::span<Real> path) const = 0;

    [[nodiscard]] std::size_t steps() const noexcept { return dt_.size(); }

protected:
    GridEvolver(std::span<const Real> times, std::span<const Real> dt) : times_(times), dt_(dt) {}

    std::span<const Real> times_;
    std::span<const Real> dt_;
};

// The step-by-step evolver: every step calls the process's `evolve`.
class StepwiseGridEvolver final : public GridEvolver {
public:
    StepwiseGridEvolver(const StochasticProcess1D& process, std::span<const Real> times, std::span<const Real> dt)
        : GridEvolver(times, dt), process_(process) {}

    void evolve_path(std::span<const Real> z, bool negate, std::span<Real> path) const override;
    // The steps from `first` on, path[first] being set.
    void evolve_from(std::size_t first, std::span<const Real> z, bool negate, std::span<Real> path) const;

private:
    const StochasticProcess1D& process_;
};

// The multi-factor form, one step at a time: the caller keeps the state.
class MultiGridEvolver {
public:
    virtual ~MultiGridEvolver() = default;
    MultiGridEvolver(const MultiGridEvolver&) = delete;
    MultiGridEvolver& operator=(const MultiGridEvolver&) = delete;

    // evolve_into(t[i], x0, dt[i], dw, out) for step i < steps(); `out` may
    // be x0 itself.
    virtual void evolve_step(std::size_t i, std::span<const Real> x0, std::span<const Real> dw,
                             std::span<Real> out) const = 0;

    [[nodiscard]] std::size_t steps() const noexcept { return dt_.size(); }

protected:
    MultiGridEvolver(std::span<const Real> times, std::span<const Real> dt) : times_(times), dt_(dt) {}

    std::span<const Real> times_;
    std::span<const Real> dt_;
};

// The step-by-step form: every step calls the process's `evolve_into`.
class StepwiseMultiGridEvolver final : public MultiGridEvolver {
public:
    StepwiseMultiGridEvolver(const StochasticProcess& process, std::span<const Real> times, std::span<const Real> dt)
        : MultiGridEvolver(times, dt), process_(process) {}

    void evolve_step(std::size_t i, std::span<const Real> x0, std::span<const Real> dw,
                     std::span<Real> out) const override;

private:
    const StochasticProcess& process_;
};

}  // namespace orvane
