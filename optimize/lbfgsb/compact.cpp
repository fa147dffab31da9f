/*
 * Keeps the latest step and gradient-change pairs in a ring and applies the limited-memory
 * quasi-Newton matrix they define, without ever forming it. The matrix is theta times the identity
 * minus a correction through 2k columns and a small symmetric block, for k stored pairs. update
 * and reset only mark those columns and that block stale; column, block and times rebuild them on
 * demand. Spans obtained from column should therefore not be kept across an update.
 */
#include "optimize/lbfgsb/compact.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "optimize/vector_ops.hpp"
#include "support/fatal.hpp"

namespace orvane::opt::lbfgsb {

// Gaussian elimination with row pivoting, which overwrites a and b. An empty or all-zero matrix
// returns false, and x is meaningful only on true.
bool solve(std::span<double> a, std::span<double> b, std::span<double> x) {
    const std::size_t m = b.size();
    double scale = 0.0;
    for (const double v : a) {
        if (!std::isfinite(v)) return false;  // no finite largest entry
        scale = std::max(scale, std::fabs(v));
    }
    if (scale == 0.0) return false;
    for (const double v : b)
        if (!std::isfinite(v)) return false;
    // Pivots are judged relative to the largest entry: with scale 8, one of magnitude 2^-43 or
    // less counts as singular.
    const double tol = scale * 0x1p-46;
    auto at = [&](std::size_t r, std::size_t c) -> double& { return a[r * m + c]; };
    for (std::size_t c = 0; c < m; ++c) {
        std::size_t pivot = c;
        double largest = std::fabs(at(c, c));
        for (std::size_t r = c + 1; r < m; ++r) {
            // On equal magnitudes the later row wins; a strict comparison could change the
            // rounding of results.
            if (std::fabs(at(r, c)) >= largest) {
                largest = std::fabs(at(r, c));
                pivot = r;
            }
        }
        if (pivot != c) {
            for (std::size_t j = 0; j < m; ++j) std::swap(at(c, j), at(pivot, j));
            std::swap(b[c], b[pivot]);
        }
        const double acc = at(c, c);
        if (!std::isfinite(acc) || std::fabs(acc) <= tol) return false;
        for (std::size_t r = c + 1; r < m; ++r) {
            const double factor = at(r, c) / acc;
            // Entries below the pivot keep their old values, since back substitution reads only
            // the upper triangle.
            for (std::size_t j = c + 1; j < m; ++j) at(r, j) -= factor * at(c, j);
            b[r] -= factor * b[c];
        }
    }
    for (std::size_t c = m; c-- > 0;) {
        double sum = 0.0;
        for (std::size_t j = c + 1; j < m; ++j) sum += at(c, j) * x[j];
        x[c] = (b[c] - sum) / at(c, c);
    }
    for (std::size_t c = 0; c < m; ++c)
        if (!std::isfinite(x[c])) return false;
    return true;
}

Compact::Compact(std::size_t n, std::size_t memory) : n_(n), memory_(memory) {
    if (memory == 0) fatal("the compact matrix needs a positive memory");
    // Storage grows on demand: a memory of 50 starts at 16 pairs, then goes to 32 and 50.
    reserve(std::min<std::size_t>(memory, 16));
}

void Compact::reserve(std::size_t pairs) {
    // Only called while the pairs occupy slots 0..count-1 in order.
    capacity_ = pairs;
    s_.resize(pairs * n_);
    y_.resize(pairs * n_);
    sy_.resize(pairs);
    columns_.resize(2 * pairs * n_);
    block_.resize(4 * pairs * pairs);
    w_.resize(2 * pairs);
    p_.resize(2 * pairs);
    a_.resize(4 * pairs * pairs);
}

std::span<const double> Compact::s(std::size_t i) const noexcept { return {s_.data() + slot(i) * n_, n_}; }

std::span<const double> Compact::y(std::size_t i) const noexcept { return {y_.data() + slot(i) * n_, n_}; }

void Compact::reset() noexcept {
    theta_ = 1.0;
    start_ = 0;
    count_ = 0;
    built_ = false;
}

bool Compact::update(std::span<const double> s, std::span<const double> y) {
    const double sy = dot(s, y);
    const double yy = dot(y, y);
    // Demands clearly positive curvature, which keeps theta finite and positive. A zero step fails
    // because 0 > 0 is false, and a rejected pair leaves the stored state untouched.
    if (!std::isfinite(sy) || !std::isfinite(yy) || !(sy > 0x1p-52 * yy)) return false;
    const double theta = yy / sy;
    if (!(std::isfinite(theta) && theta > 0.0)) return false;
    if (count_ == memory_) {
        // Drops the oldest pair by advancing the start. This happens only at full memory, when the
        // capacity can grow no further, so reserve never meets a wrapped ring.
        start_ = (start_ + 1) % capacity_;
        --count_;
    } else if (count_ == capacity_) {
        reserve(std::min(memory_, 2 * capacity_));
    }
    const std::size_t k = slot(count_);
    std::copy(s.begin(), s.end(), s_.begin() + static_cast<std::ptrdiff_t>(k * n_));
    std::copy(y.begin(), y.end(), y_.begin() + static_cast<std::ptrdiff_t>(k * n_));
    sy_[k] = sy;
    ++count_;
    theta_ = theta;
    built_ = false;
    return true;
}

void Compact::build() {
    const std::size_t k = count_;
    const std::size_t m2 = 2 * k;
    for (std::size_t j = 0; j < k; ++j) {
        const auto yj = y(j);
        const auto sj = s(j);
        double* ycol = columns_.data() + j * n_;
        double* scol = columns_.data() + (k + j) * n_;
        for (std::size_t i = 0; i < n_; ++i) {
            ycol[i] = yj[i];
            scol[i] = theta_ * sj[i];
        }
    }
    std::fill(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(m2 * m2), 0.0);
    auto at = [&](std::size_t r, std::size_t c) -> double& { return block_[r * m2 + c]; };
    for (std::size_t j = 0; j < k; ++j) at(j, j) = -sy_[slot(j)];
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < k; ++j) at(k + i, k + j) = theta_ * dot(s(i), s(j));
        // Only products of a later step with an earlier gradient change enter, mirrored to keep
        // the block symmetric. For k = 2 that is one value, at (3, 0) and (0, 3).
        for (std::size_t j = 0; j < i; ++j) {
            const double l = dot(s(i), y(j));
            at(k + i, j) = l;
            at(j, k + i) = l;
        }
    }
    built_ = true;
}

std::span<const double> Compact::column(std::size_t j) {
    if (!built_) build();
    return {columns_.data() + j * n_, n_};
}

double Compact::block(std::size_t row, std::size_t col) {
    if (!built_) build();
    // The stride follows the current pair count, not the capacity, so both indices must stay below
    // 2 * count_.
    return block_[row * 2 * count_ + col];
}

bool Compact::times(std::span<const double> v, std::span<double> out) {
    if (count_ == 0) {
        for (std::size_t i = 0; i < n_; ++i) {
            out[i] = theta_ * v[i];
            if (!std::isfinite(out[i])) return false;
        }
        return true;
    }
    if (!built_) build();
    const std::size_t m2 = 2 * count_;
    for (std::size_t j = 0; j < m2; ++j) w_[j] = dot(std::span<const double>(columns_.data() + j * n_, n_), v);
    // solve destroys its matrix, so it gets a copy and block_ stays valid for the next product.
    std::copy(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(m2 * m2), a_.begin());
    if (!solve(std::span<double>(a_.data(), m2 * m2), std::span<double>(w_.data(), m2),
               std::span<double>(p_.data(), m2)))
        return false;
    // For the single pair s = (1, 0), y = (4, 0), theta is 4. With v = s, w_ is (4, 4) and the
    // block is diagonal with -4 and 4, so p_ is (-1, 1), the sum is 0 and out equals y.
    for (std::size_t i = 0; i < n_; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < m2; ++j) sum += p_[j] * columns_[j * n_ + i];
        out[i] = theta_ * v[i] - sum;
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

}  // namespace orvane::opt::lbfgsb
