// Counters: the bookkeeping of one run (budgets, counts, end of an iteration).
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"

namespace orvane::opt {

struct Counters {
    std::optional<std::size_t> maxiter;
    std::optional<std::size_t> maxfev;
    std::size_t nit = 0;
    std::size_t nfev = 0;
    std::size_t njev = 0;

    // The evaluation rule: false when the value budget is spent (the run stops
    // with MaxEvaluations and nothing is evaluated); otherwise counts one
    // evaluation, which the caller then makes.
    [[nodiscard]] bool take_evaluation() noexcept {
        if (maxfev && nfev >= *maxfev) return false;
        ++nfev;
        return true;
    }

    // Called once at the end of every iteration: counts it, reports it to the
    // callback and applies the iteration budget. Empty means continue. The
    // callback runs even on the iteration that spends the budget, and its stop
    // request wins over the budget.
    template <class O>
    [[nodiscard]] std::optional<Termination> end_iteration(O& objective, std::span<const double> x, double fun) {
        ++nit;
        const IterationReport report{x, fun, nit, nfev, njev};
        if (call_callback(objective, report) == Flow::Stop) return Termination::Cancelled;
        if (maxiter && nit >= *maxiter) return Termination::MaxIterations;
        return std::nullopt;
    }
};

}  // namespace orvane::opt
