// Small vector kernels shared by the methods.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvane::opt {

// Sum of a_i*b_i over the shorter length, in index order, starting from -0.0
// (so two empty vectors give -0.0).
[[nodiscard]] inline double dot(std::span<const double> a, std::span<const double> b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    double sum = -0.0;
    for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

// A key whose signed order is the IEEE total order of doubles (-NaN < -inf <
// ... < -0 < +0 < ... < +inf < +NaN).
[[nodiscard]] inline std::int64_t total_order_key(double x) noexcept {
    const auto bits = std::bit_cast<std::int64_t>(x);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

[[nodiscard]] inline bool total_less(double a, double b) noexcept { return total_order_key(a) < total_order_key(b); }

}  // namespace orvane::opt
