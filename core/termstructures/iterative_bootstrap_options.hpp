// IterativeBootstrapOptions: the controls of the node-by-node bootstrap:
// solver accuracy, fixed first brackets, how often and how far a failed
// bracket widens, whether an unsolvable node or an unconverged curve is
// accepted, and the solver's evaluation budget.
#pragma once

#include <cstdint>
#include <optional>

#include "core/types.hpp"

namespace orvane {

struct IterativeBootstrapOptions {
    // Solver accuracy and convergence tolerance; absent: the curve's own.
    std::optional<Real> accuracy;
    // When present, the ends of the first bracket of every node in place of
    // the traits' bounds. Starting brackets only: widening may leave them.
    std::optional<Real> min_value;
    std::optional<Real> max_value;
    // Solver attempts per node: the first plus retries on a widened bracket.
    std::uint64_t max_attempts = 1;
    // Widening between attempts: a positive upper end is multiplied by
    // max_factor, another divided; a negative lower end is multiplied by
    // min_factor, another divided.
    Real max_factor = 2.0;
    Real min_factor = 2.0;
    // Take a node from the fallback scan when every attempt failed, and accept
    // the curve as it is when the convergence loop reaches its pass limit.
    bool dont_throw = false;
    // Equal steps of the fallback scan across the last bracket.
    std::uint64_t dont_throw_steps = 10;
    // Evaluation budget of the root solver in each attempt.
    std::uint64_t max_evaluations = 100;

    // The checks, in order; the first failure is thrown.
    void validate() const;
};

}  // namespace orvane
