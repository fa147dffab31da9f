// The shared run frame of the global methods: the counted evaluation that
// tracks the best point (Search), the tolerances, the population set-up, the
// spread tests of convergence and the assembly of the result.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "optimize/counters.hpp"
#include "optimize/global_options.hpp"
#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"
#include "optimize/sampling.hpp"

namespace orvane::opt::global {

// The counted evaluations of one run with the best and the first point seen.
// The point buffers are allocated once; evaluations only copy into them.
class Search {
public:
    Search(const Common& budgets, std::size_t n);

    // One counted evaluation; empty while the run goes on, with the value in
    // f. Stops with MaxEvaluations before a call beyond the budget, and with
    // Nonfinite after a NaN or infinite value. On equal values the earlier
    // point stays best.
    template <class O>
    [[nodiscard]] std::optional<Termination> value(O& objective, std::span<const double> x, double& f) {
        if (!counters.take_evaluation()) return Termination::MaxEvaluations;
        f = call_value(objective, x);
        if (!has_first_) {
            std::copy(x.begin(), x.end(), first_point_.begin());
            first_value_ = f;
            has_first_ = true;
        }
        if (!std::isfinite(f)) return Termination::Nonfinite;
        if (!has_best_ || f < best_value_) {
            std::copy(x.begin(), x.end(), best_point_.begin());
            best_value_ = f;
            has_best_ = true;
        }
        return std::nullopt;
    }

    // The end of an iteration: reports the best point to the callback.
    template <class O>
    [[nodiscard]] std::optional<Termination> end_iteration(O& objective) {
        return counters.end_iteration(objective, best_point_, best_value_);
    }

    [[nodiscard]] bool has_best() const noexcept { return has_best_; }
    [[nodiscard]] std::span<const double> best_point() const noexcept { return best_point_; }
    [[nodiscard]] double best_value() const noexcept { return best_value_; }

    // The best point, else the first point, else x0 with value NaN.
    [[nodiscard]] Minimize result(Termination termination, std::span<const double> x0) const;

    Counters counters;

private:
    bool has_best_ = false;
    std::vector<double> best_point_;
    double best_value_ = 0.0;
    bool has_first_ = false;
    std::vector<double> first_point_;
    double first_value_ = 0.0;
};

struct Tolerances {
    double xatol;
    double fatol;
};

// The option's tolerance, else tol, else 1e-6 for x and 1e-8 for f.
[[nodiscard]] Tolerances tolerances(const std::optional<double>& xatol, const std::optional<double>& fatol,
                                    const Common& budgets) noexcept;

// The opening of every run: resolved budgets (throws InvalidInput), and the box.
[[nodiscard]] Common opening(const Problem& problem, const Common& budgets_given);

// A box without a free coordinate: x0 evaluated once, then ConvergedXTol.
template <class O>
[[nodiscard]] Minimize fixed_box_run(O& objective, Search& search, const Problem& problem) {
    double f = 0.0;
    if (auto stop = search.value(objective, problem.x0, f)) return search.result(*stop, problem.x0);
    return search.result(Termination::ConvergedXTol, problem.x0);
}

// Largest minus smallest of the values (NaN when one is NaN).
[[nodiscard]] double spread(std::span<const double> values) noexcept;

// Whether, for every free coordinate, the spread of the rows (count rows of
// stride n) relative to the box width is within xatol; exactly 0 when xatol is 0.
[[nodiscard]] bool coordinates_within(const BoxSpace& box, std::span<const double> points, std::size_t count,
                                      double xatol) noexcept;

// The P starting members into points (P rows of n) and values: row 0 of the
// initial population or x0 first, then the other rows or one sample each,
// every member evaluated right after it is drawn.
template <class O>
[[nodiscard]] std::optional<Termination> set_up_population(O& objective, Search& search, const Problem& problem,
                                                           const GlobalOptions& options, const BoxSpace& box,
                                                           SplitMix64& stream, std::span<double> points,
                                                           std::span<double> values) {
    const std::size_t n = problem.x0.size();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::span<double> x = points.subspan(i * n, n);
        if (options.initial_population) {
            const auto& row = (*options.initial_population)[i];
            std::copy(row.begin(), row.end(), x.begin());
        } else if (i == 0) {
            std::copy(problem.x0.begin(), problem.x0.end(), x.begin());
        } else {
            box.sample(stream, x);
        }
        if (auto stop = search.value(objective, x, values[i])) return stop;
    }
    return std::nullopt;
}

}  // namespace orvane::opt::global
