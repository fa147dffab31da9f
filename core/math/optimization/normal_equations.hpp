// NormalEquations: the normal equations A dx = -g of a Gauss-Newton step,
// kept with the inverse of A, so that a step after a low-rank change of A (a
// row left out or added, a Broyden update of the Jacobian) costs O(n^2) where
// forming and factoring A anew costs O(rows x n^2). The inverse follows each
// change by Woodbury's identity; every solve is checked against A itself, and
// where the inverse has drifted it is formed afresh by Cholesky, so a step is
// as accurate as a direct solve of A would be.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/types.hpp"

namespace orvane {

// A = L L' in place: the lower triangle of the row-major n x n `m` becomes L
// (its upper triangle is left as it was); false where a pivot is not positive.
[[nodiscard]] bool factor_cholesky_lower(std::span<Real> m, std::size_t n) noexcept;

class NormalEquations {
public:
    explicit NormalEquations(std::size_t n);

    // A := the sum of g g' over the rows g of `jacobian` (row-major, n
    // columns), row `skip` left out, plus line line' where `line` is not
    // empty, plus a ridge of 1e-12 of its largest diagonal term; its inverse
    // formed. False where A is singular (a pivot not positive).
    bool form(std::span<const Real> jacobian, std::optional<std::size_t> skip, std::span<const Real> line);
    // A += V W V', V = [v0 v1] (v1 empty: V = [v0], W = w00), W symmetric
    // [[w00 w01] [w01 w11]] and invertible; the inverse follows.
    void update(std::span<const Real> v0, std::span<const Real> v1, Real w00, Real w01, Real w11);
    // dx := -A^-1 g; false where A is singular or dx is not finite.
    bool solve(std::span<const Real> g, std::span<Real> dx);
    // How many times the inverse was formed by Cholesky (each O(n^3)).
    [[nodiscard]] std::size_t inversions() const noexcept { return inversions_; }

private:
    // inverse := A^-1 by Cholesky; false where a pivot is not positive.
    bool invert();
    // dx := -inverse g; the largest |(A dx + g)_i| over the largest |g_i|.
    Real apply(std::span<const Real> g, std::span<Real> dx);

    std::size_t n_;
    std::vector<Real> a_, inverse_, factor_, u0_, u1_;
    // whether inverse_ is A's inverse (up to rounding)
    bool current_ = false;
    std::size_t inversions_ = 0;
};

}  // namespace orvane
