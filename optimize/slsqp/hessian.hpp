// The quasi-Newton approximation B of the Hessian of the Lagrangian used by
// SLSQP: BFGS with Powell's damping, and its Cholesky factor.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace orvane::opt::slsqp {

// A symmetric n x n matrix, row by row; it starts as the identity.
class Hessian {
public:
    [[nodiscard]] static Hessian identity(std::size_t n);

    // The damped BFGS update from step s and Lagrangian-gradient change y
    // (Powell 1978): y is blended with B s so that s . eta >= 0.2 s'Bs, which
    // keeps B positive definite. B is left unchanged when s'Bs <= 0.
    void update(std::span<const double> s, std::span<const double> y);

    // B = L L' with L lower triangular (n x n, row by row, zeros above the
    // diagonal); nothing when a pivot is not a finite positive number.
    [[nodiscard]] std::optional<std::vector<double>> cholesky() const;

    [[nodiscard]] std::size_t size() const noexcept { return n_; }
    [[nodiscard]] double at(std::size_t i, std::size_t j) const noexcept { return b_[i * n_ + j]; }
    [[nodiscard]] std::span<const double> data() const noexcept { return b_; }

private:
    explicit Hessian(std::size_t n);

    std::size_t n_;
    std::vector<double> b_;
    std::vector<double> bs_;   // scratch for B s
    std::vector<double> eta_;  // scratch for the damped y
};

}  // namespace orvane::opt::slsqp
