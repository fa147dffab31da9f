// Dense least-squares building blocks: the matrix argument of the kernels, the
// scaled Euclidean norm and Householder QR with column pivoting and a
// numerical-rank cut-off (Lawson and Hanson, Solving Least Squares Problems,
// ch. 14).
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace orvane::opt::lsq {

// rows x cols reals, row by row: entry (i, j) at i * cols + j. Either
// dimension may be zero.
struct LsqMatrix {
    LsqMatrix() = default;
    LsqMatrix(std::size_t r, std::size_t c, std::vector<double> d) : rows(r), cols(c), data(std::move(d)) {}

    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<double> data;

    [[nodiscard]] double operator()(std::size_t i, std::size_t j) const noexcept { return data[i * cols + j]; }
    [[nodiscard]] double& operator()(std::size_t i, std::size_t j) noexcept { return data[i * cols + j]; }
};

// The Euclidean norm computed as scale * sqrt(sum (v_i / scale)^2), scale the
// largest magnitude, so that it neither overflows nor underflows needlessly.
// A NaN entry never becomes the scale but makes the result NaN; an empty or
// zero vector gives 0.
[[nodiscard]] double norm(std::span<const double> v) noexcept;

// One Householder transformation I - 2 v v' / (v' v), acting on positions
// k .. k + v.size() - 1 of a vector; beta = -(v' v) / 2 is always negative.
struct Reflector {
    std::vector<double> v;
    double beta = 0.0;

    // y[k + r] += (s / beta) v[r] with s = sum v[r] y[k + r]; nothing when s is 0.
    void apply(std::span<double> y, std::size_t k) const noexcept;
};

// A P = Q [R; 0] in the first rank columns, Q = H0 H1 ... H(rank-1).
struct Qr {
    // m x n row by row: R in the upper triangle of the first rank columns
    // (zeros below its diagonal), the transformed remainder from column rank on.
    std::vector<double> qr;
    std::vector<Reflector> reflectors;  // one per factored column
    std::vector<std::size_t> perm;      // perm[k]: the column of A now at position k
    std::size_t cols = 0;

    // Pivots on the largest remaining column norm (the lowest index among
    // equal norms) and stops at the first pivot norm not above
    // max(m, n) * 2^-52 * (the first pivot norm). Never fails.
    [[nodiscard]] static Qr factor(const LsqMatrix& a);

    [[nodiscard]] std::size_t rank() const noexcept { return reflectors.size(); }
    [[nodiscard]] double r(std::size_t i, std::size_t j) const noexcept { return qr[i * cols + j]; }

    // Applies Q' (the reflectors in list order) to y in place; y has m entries.
    void apply_qt(std::span<double> y) const noexcept;
    // Applies Q (the reflectors in reverse order) to y in place.
    void apply_q(std::span<double> y) const noexcept;

    struct Solution {
        std::vector<double> x;  // n entries, 0 beyond the rank
        double residual;        // norm of b - A x
    };
    // The basic least-squares solution of A x = b (b has m entries).
    [[nodiscard]] Solution solve(std::span<const double> b) const;
    // y[0..rank) := the solution of R z = y[0..rank).
    void solve_r(std::span<double> y) const noexcept;
    // y[0..rank) := the solution of R' z = y[0..rank).
    void solve_rt(std::span<double> y) const noexcept;
};

}  // namespace orvane::opt::lsq
