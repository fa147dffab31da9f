// TimeGrid: the discretisation of time (year fractions from the evaluation
// date) on which lattices and Monte Carlo engines step. Evenly spaced, exactly
// on a set of mandatory times, or evenly sub-stepped between mandatory times.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/types.hpp"

namespace orvane {

class TimeGrid {
public:
    // The most steps a grid may have; finer requests are refused rather than
    // allowed to exhaust memory.
    static constexpr std::size_t MAX_STEPS = 10'000'000;

    // Evenly spaced on [0, end] with `steps` steps; node i is (end/steps)*i.
    TimeGrid(Real end, std::size_t steps);

    // Nodes exactly at the given times (sorted, near-duplicates removed), preceded by 0.
    [[nodiscard]] static TimeGrid from_mandatory_times(std::span<const Real> times);
    // Even sub-steps between consecutive mandatory times, aiming at spacing
    // (largest time)/steps, or at the smallest gap between times when steps is 0.
    [[nodiscard]] static TimeGrid with_mandatory_times(std::span<const Real> times, std::size_t steps);

    // The position of the node that is t up to close_enough; CoreError when none is.
    [[nodiscard]] std::size_t index(Real t) const;

    [[nodiscard]] std::span<const Real> times() const noexcept { return times_; }
    [[nodiscard]] Real operator[](std::size_t i) const noexcept { return times_[i]; }
    // step i is node i+1 minus node i
    [[nodiscard]] std::span<const Real> steps() const noexcept { return steps_; }
    [[nodiscard]] std::span<const Real> mandatory_times() const noexcept { return mandatory_; }
    [[nodiscard]] std::size_t size() const noexcept { return times_.size(); }

private:
    TimeGrid(std::vector<Real> times, std::vector<Real> mandatory);

    std::vector<Real> times_;
    std::vector<Real> steps_;
    std::vector<Real> mandatory_;
};

}  // namespace orvane
