// The compact limited-memory BFGS matrix of L-BFGS-B (Byrd, Nocedal and
// Schnabel 1994): B = theta I - W M W^T with W = [Y, theta S] and M the inverse
// of the 2k x 2k middle block [[-D, L^T], [L, theta S^T S]].
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace orvane::opt::lbfgsb {

// Solves A x = b by Gaussian elimination with partial pivoting (the later row
// wins a tie). A is m x m, row-major, m = b.size(); A and b are overwritten.
// False when A is singular to 2^-46 times its largest entry or a value is not
// finite.
[[nodiscard]] bool solve(std::span<double> a, std::span<double> b, std::span<double> x);

class Compact {
public:
    // An empty matrix (theta 1) for n variables keeping at most `memory` pairs.
    Compact(std::size_t n, std::size_t memory);

    // Stores the pair (s, y) unless its curvature is too small (s.y <= 2^-52 y.y)
    // or not finite; drops the oldest pair when full. Returns whether it stored.
    bool update(std::span<const double> s, std::span<const double> y);
    // out = B v; false when the product cannot be formed.
    [[nodiscard]] bool times(std::span<const double> v, std::span<double> out);
    // Drops every pair and sets theta back to 1.
    void reset() noexcept;

    [[nodiscard]] std::size_t dimension() const noexcept { return n_; }
    [[nodiscard]] std::size_t memory() const noexcept { return memory_; }
    [[nodiscard]] std::size_t pairs() const noexcept { return count_; }
    // Pairs the current storage holds without growing.
    [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
    [[nodiscard]] double theta() const noexcept { return theta_; }
    // Pair i, oldest first.
    [[nodiscard]] std::span<const double> s(std::size_t i) const noexcept;
    [[nodiscard]] std::span<const double> y(std::size_t i) const noexcept;

    // The 2k columns of W (y oldest first, then theta s oldest first) and the
    // middle block, built on first use after a change.
    [[nodiscard]] std::span<const double> column(std::size_t j);
    [[nodiscard]] double block(std::size_t row, std::size_t col);

private:
    [[nodiscard]] std::size_t slot(std::size_t i) const noexcept { return (start_ + i) % capacity_; }
    void reserve(std::size_t pairs);
    void build();

    std::size_t n_;
    std::size_t memory_;
    double theta_ = 1.0;
    // Pairs the storage holds; it grows towards memory only as pairs arrive,
    // so that a large memory costs what a run uses, and it never wraps
    // before it has reached memory.
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;  // slot of the oldest pair
    std::size_t count_ = 0;
    std::vector<double> s_;   // capacity x n
    std::vector<double> y_;   // capacity x n
    std::vector<double> sy_;  // capacity
    bool built_ = false;
    std::vector<double> columns_;  // 2 capacity x n
    std::vector<double> block_;    // (2k)^2 used of (2 capacity)^2
    // scratch for times()
    std::vector<double> w_;
    std::vector<double> p_;
    std::vector<double> a_;
};

}  // namespace orvane::opt::lbfgsb
