// The frame shared by the one-dimensional root finders: the objective
// interface, the solver settings, argument checks, the two ways of obtaining
// a bracket, and the rule that every function value the solvers see is finite.
//
// The frame is generic over the objective: a solve compiles frame, algorithm
// and objective together, so no evaluation goes through an indirect call.
// An objective never throws to report a failed evaluation: it returns NaN
// (keeping its own error aside if it wants it reported), and the frame turns
// the non-finite value into a CoreError. Before it does, it lets an objective
// with explain_nonfinite(x) raise its own error for x: a search over a pricer
// reports the pricer's reason that way (core/math/valuation_failure.hpp).
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/math/comparison.hpp"
#include "core/types.hpp"

namespace orvane {

// An objective: an object with value(x) (and derivative(x) for the derivative
// solver), or a plain callable giving the value.
template <class F>
concept Function1D = requires(F& f, Real x) { static_cast<Real>(f.value(x)); } ||
                     requires(F& f, Real x) { static_cast<Real>(f(x)); };

template <class F>
concept DifferentiableFunction1D =
    requires(F& f, Real x) {
        static_cast<Real>(f.value(x));
        static_cast<Real>(f.derivative(x));
    };

// An objective made of two callables: value and derivative.
template <class Value, class Derivative>
struct Pair {
    Value value_function;
    Derivative derivative_function;

    Real value(Real x) { return value_function(x); }
    Real derivative(Real x) { return derivative_function(x); }
};
template <class Value, class Derivative>
Pair(Value, Derivative) -> Pair<Value, Derivative>;

// Handed from the bracketing step to the algorithm.
struct BracketRecord {
    Real guess;
    Real x_min;
    Real x_max;
    Real f_min;  // f(x_min)
    Real f_max;  // f(x_max)
    std::size_t evaluations;
};

// The outcome of a bracketing step that did not fail: a root found at a point
// it evaluated, or a bracket for the algorithm.
struct BracketOutcome {
    std::optional<Real> root;
    BracketRecord bracket;
};

namespace solver1d_detail {

[[noreturn]] void fail_accuracy(Real accuracy);
[[noreturn]] void fail_guess(Real guess);
[[noreturn]] void fail_endpoints(Real x_min, Real x_max);
[[noreturn]] void fail_step(Real step);
[[noreturn]] void fail_range(Real x_min, Real x_max);
[[noreturn]] void fail_lower_bound(Real x_min, Real bound);
[[noreturn]] void fail_upper_bound(Real x_max, Real bound);
[[noreturn]] void fail_not_bracketed(Real x_min, Real x_max, Real f_min, Real f_max);
[[noreturn]] void fail_guess_below(Real guess, Real x_min);
[[noreturn]] void fail_guess_above(Real guess, Real x_max);
[[noreturn]] void fail_unable_to_bracket(std::size_t max_evaluations, Real x_min, Real x_max, Real f_min,
                                         Real f_max);
[[noreturn]] void fail_value(Real x, Real value);
[[noreturn]] void fail_derivative(Real x, Real derivative);

// An objective that kept the reason for its non-finite value (or
// derivative) at x raises it here; any other returns.
template <class F>
void explain_nonfinite(F& f, Real x) {
    if constexpr (requires { f.explain_nonfinite(x); }) f.explain_nonfinite(x);
}

template <class F>
Real raw_value(F& f, Real x) {
    if constexpr (requires { f.value(x); })
        return static_cast<Real>(f.value(x));
    else
        return static_cast<Real>(f(x));
}

}  // namespace solver1d_detail

// The finiteness test on a value the caller computed itself.
inline void ensure_finite_function_value(Real x, Real value) {
    if (!std::isfinite(value)) [[unlikely]]
        solver1d_detail::fail_value(x, value);
}

// The same test on f's value at x, computed by the caller, which f may explain.
template <class F>
void ensure_finite_function_value(F& f, Real x, Real value) {
    if (!std::isfinite(value)) [[unlikely]] {
        solver1d_detail::explain_nonfinite(f, x);
        solver1d_detail::fail_value(x, value);
    }
}

// f's value at x, which must be finite.
template <class F>
Real checked_value(F& f, Real x) {
    const Real value = solver1d_detail::raw_value(f, x);
    ensure_finite_function_value(f, x, value);
    return value;
}

// f's derivative at x, which must be finite.
template <class F>
Real checked_derivative(F& f, Real x) {
    const Real derivative = static_cast<Real>(f.derivative(x));
    if (!std::isfinite(derivative)) [[unlikely]] {
        solver1d_detail::explain_nonfinite(f, x);
        solver1d_detail::fail_derivative(x, derivative);
    }
    return derivative;
}

// The accuracy the algorithms work with: the caller's, raised to at least epsilon.
[[nodiscard]] Real check_bracket_args(Real accuracy, Real guess, Real x_min, Real x_max);
[[nodiscard]] Real check_stepping_args(Real accuracy, Real guess, Real step);

// The state every solver carries: optional enforced bounds of the search and
// the number of evaluations after which a solve fails. Nothing else survives
// a solve, so one solver may serve any number of successive solves.
class SolverSettings {
public:
    explicit SolverSettings(std::size_t max_evaluations) : max_evaluations_(max_evaluations) {}

    [[nodiscard]] std::optional<Real> lower_bound() const noexcept { return lower_bound_; }
    [[nodiscard]] std::optional<Real> upper_bound() const noexcept { return upper_bound_; }
    [[nodiscard]] std::size_t max_evaluations() const noexcept { return max_evaluations_; }
    void set_lower_bound(Real bound) noexcept { lower_bound_ = bound; }
    void set_upper_bound(Real bound) noexcept { upper_bound_ = bound; }
    void set_max_evaluations(std::size_t n) noexcept { max_evaluations_ = n; }

    // x with the bounds enforced, the lower bound tested first.
    [[nodiscard]] Real enforce_bounds(Real x) const noexcept {
        if (lower_bound_ && x < *lower_bound_) return *lower_bound_;
        if (upper_bound_ && x > *upper_bound_) return *upper_bound_;
        return x;
    }

private:
    std::optional<Real> lower_bound_;
    std::optional<Real> upper_bound_;
    std::size_t max_evaluations_;
};

// The bracket supplied by the caller.
template <class F>
BracketOutcome bracket_given(const SolverSettings& solver, F& f, Real guess, Real x_min, Real x_max) {
    if (x_min >= x_max) solver1d_detail::fail_range(x_min, x_max);
    if (const auto lb = solver.lower_bound(); lb && x_min < *lb) solver1d_detail::fail_lower_bound(x_min, *lb);
    if (const auto ub = solver.upper_bound(); ub && x_max > *ub) solver1d_detail::fail_upper_bound(x_max, *ub);

    const Real f_min = checked_value(f, x_min);
    if (close(f_min, 0.0)) return {x_min, {}};
    const Real f_max = checked_value(f, x_max);
    if (close(f_max, 0.0)) return {x_max, {}};
    if ((f_min > 0.0) == (f_max > 0.0)) solver1d_detail::fail_not_bracketed(x_min, x_max, f_min, f_max);

    if (guess <= x_min) solver1d_detail::fail_guess_below(guess, x_min);
    if (guess >= x_max) solver1d_detail::fail_guess_above(guess, x_max);
    return {std::nullopt, {guess, x_min, x_max, f_min, f_max, 2}};
}

// No bracket known: step away from the guess, growing the bracket by 1.6
// times its width on the side of the smaller value, until f changes sign.
template <class F>
BracketOutcome bracket_by_stepping(const SolverSettings& solver, F& f, Real guess, Real step) {
    constexpr Real growth = 1.6;
    const Real root = solver.enforce_bounds(guess);
    const Real f_root = checked_value(f, root);
    if (close(f_root, 0.0)) return {root, {}};

    Real x_min, x_max, f_min, f_max;
    if (f_root > 0.0) {
        x_min = solver.enforce_bounds(root - step);
        f_min = checked_value(f, x_min);
        x_max = root;
        f_max = f_root;
    } else {
        x_min = root;
        f_min = f_root;
        x_max = solver.enforce_bounds(root + step);
        f_max = checked_value(f, x_max);
    }
    std::size_t evaluations = 2;
    const std::size_t max_evaluations = solver.max_evaluations();
    if (max_evaluations < 2) solver1d_detail::fail_unable_to_bracket(max_evaluations, x_min, x_max, f_min, f_max);

    bool lower_turn = true;  // who moves when both ends have equal magnitudes
    for (;;) {
        if (f_min * f_max <= 0.0) {
            if (close(f_min, 0.0)) return {x_min, {}};
            if (close(f_max, 0.0)) return {x_max, {}};
            return {std::nullopt, {(x_min + x_max) * 0.5, x_min, x_max, f_min, f_max, evaluations}};
        }
        const Real a_min = std::fabs(f_min);
        const Real a_max = std::fabs(f_max);
        bool move_lower;
        if (a_min < a_max) {
            move_lower = true;
        } else if (a_min > a_max) {
            move_lower = false;
        } else {
            move_lower = lower_turn;
            lower_turn = !lower_turn;
            if (move_lower) ++evaluations;  // such a move of the lower end counts twice
        }
        if (move_lower) {
            x_min = solver.enforce_bounds(x_min + growth * (x_min - x_max));
            f_min = checked_value(f, x_min);
        } else {
            x_max = solver.enforce_bounds(x_max + growth * (x_max - x_min));
            f_max = checked_value(f, x_max);
        }
        ++evaluations;
        if (evaluations > max_evaluations)
            solver1d_detail::fail_unable_to_bracket(max_evaluations, x_min, x_max, f_min, f_max);
    }
}

// The two entry points, shared by every algorithm. Algorithm provides
//     template <class F> Real run(F& f, const BracketRecord& b, Real accuracy) const;
// and derives from SolverSettings.
template <class Algorithm>
class Solver1D : public SolverSettings {
public:
    using SolverSettings::SolverSettings;

    // A root inside [x_min, x_max], starting at guess.
    template <class F>
        requires Function1D<std::remove_reference_t<F>>
    [[nodiscard]] Real solve_bracketed(F&& f, Real accuracy, Real guess, Real x_min, Real x_max) const {
        const Real effective = check_bracket_args(accuracy, guess, x_min, x_max);
        const BracketOutcome outcome = bracket_given(*this, f, guess, x_min, x_max);
        if (outcome.root) return *outcome.root;
        return static_cast<const Algorithm&>(*this).run(f, outcome.bracket, effective);
    }

    // A root near guess when no bracket is known.
    template <class F>
        requires Function1D<std::remove_reference_t<F>>
    [[nodiscard]] Real solve(F&& f, Real accuracy, Real guess, Real step) const {
        const Real effective = check_stepping_args(accuracy, guess, step);
        const BracketOutcome outcome = bracket_by_stepping(*this, f, guess, step);
        if (outcome.root) return *outcome.root;
        return static_cast<const Algorithm&>(*this).run(f, outcome.bracket, effective);
    }
};

// The solvers that need derivatives share the frame.
template <class Algorithm>
using DerivativeSolver = Solver1D<Algorithm>;

}  // namespace orvane
