// The search space (Problem, Bounds) and the budgets every method is given (Common).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace orvane::opt {

// Box constraints, one entry per coordinate; -inf / +inf leave a side open and
// equal bounds fix the coordinate.
struct Bounds {
    std::vector<double> lower;
    std::vector<double> upper;
};

struct Problem {
    std::vector<double> x0;  // its length is the dimension n
    std::optional<Bounds> bounds;

    // Throws InvalidInput at the first malformed start point or bound.
    void validate() const;
};

struct Common {
    std::optional<std::size_t> maxiter;
    std::optional<std::size_t> maxfev;
    // Used by some methods in place of an absent method-specific tolerance.
    std::optional<double> tol;

    // Throws InvalidInput for a zero budget or a tolerance that is not finite and positive.
    void validate() const;
};

// The two value tests of option validation.
[[nodiscard]] bool is_finite_positive(double v) noexcept;      // NaN, infinities and both zeros fail
[[nodiscard]] bool is_finite_non_negative(double v) noexcept;  // both zeros pass

}  // namespace orvane::opt
