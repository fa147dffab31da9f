// ns per value() of the linear, log-linear and natural cubic interpolations on
// 50 nodes, over queries spread across the whole range.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/math/interpolations/linear_interpolation.hpp"
#include "core/math/interpolations/log_linear_interpolation.hpp"

namespace {

// Returns the fastest of five passes, each making rounds * queries.size() calls. Both factors must
// be positive: with a zero count no pass can lower best and 1e300 comes back.
template <class F>
double ns_per_value(const F& f, const std::vector<double>& queries, int rounds) {
    // Writing each sum to a volatile keeps the compiler from discarding the loop whose result is
    // otherwise unused.
    volatile double sink = 0.0;
    double best = 1e300;
    for (int r = 0; r < 5; ++r) {
        const auto start = std::chrono::steady_clock::now();
        double acc = 0.0;
        for (int k = 0; k < rounds; ++k)
            for (double q : queries) acc += f.value(q);
        const auto stop = std::chrono::steady_clock::now();
        sink = sink + acc;
        const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
        best = std::min(best, ns / (static_cast<double>(rounds) * static_cast<double>(queries.size())));
    }
    return best;
}

}  // namespace

int main() {
    constexpr int n = 50;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        // Uneven but increasing nodes: gaps are 0.26, or 0.19 where i % 7 wraps, as from 1.56 to
        // 1.75. The range is 0 to 12.25.
        x[i] = 0.25 * i + 0.01 * (i % 7);
        // The values stay positive, which the logarithms of the log-linear interpolation need.
        y[i] = std::exp(-0.03 * x[i]) * (1.0 + 0.01 * std::sin(x[i]));
    }
    // pseudo-random queries so the branch predictor cannot learn the segment
    std::vector<double> queries(4096);
    unsigned state = 12345u;
    for (auto& q : queries) {
        // Unsigned arithmetic wraps without error, and the fixed seed repeats the same queries on
        // every run.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits of a 32-bit state leaves 24, and dividing by 2^24 gives a
        // fraction in [0, 1), so no query passes the last node.
        q = x.front() + (x.back() - x.front()) * (static_cast<double>(state >> 8) / 16777216.0);
    }

    const orvane::LinearInterpolation linear(x, y);
    const orvane::LogLinearInterpolation log_linear(x, y);
    orvane::CubicSettings natural;
    // Only the derivative scheme is chosen here; the end conditions stay at the CubicSettings
    // defaults.
    natural.approximation = orvane::CubicDerivativeApprox::Spline;
    const auto cubic = orvane::CubicInterpolation::build(x, y, natural);

    const int rounds = 2000;
    std::printf("interpolation value() on %d nodes, %zu random queries x %d rounds (best of 5)\n", n,
                queries.size(), rounds);
    std::printf("  linear          %6.2f ns\n", ns_per_value(linear, queries, rounds));
    std::printf("  log-linear      %6.2f ns\n", ns_per_value(log_linear, queries, rounds));
    std::printf("  natural cubic   %6.2f ns\n", ns_per_value(cubic, queries, rounds));
    return 0;
}
