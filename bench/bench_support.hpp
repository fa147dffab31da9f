// What the C++ benchmarks share: a heap-allocation counter, best-of-five
// timing, and the 30-node log-linear discount curve several of them price on.
//
// Each benchmark is one source file built into its own executable; this header
// replaces the global operator new and delete, so include it in that one file
// only.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "core/termstructures/yield/discount_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::bench {

inline std::atomic<long> allocations{0};

struct Timing {
    double ns;           // per call
    double allocations;  // heap allocations per call
};

// Best of five rounds of `calls` calls of f(k), k = 0 .. calls - 1.
template <class F>
Timing time_calls(F&& f, long calls) {
    volatile double sink = 0.0;
    Timing best{1e300, 0.0};
    for (int r = 0; r < 5; ++r) {
        const long before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        double acc = 0.0;
        for (long k = 0; k < calls; ++k) acc += f(k);
        const auto stop = std::chrono::steady_clock::now();
        const long allocs = allocations.load() - before;
        sink = sink + acc;
        const double ns = std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(calls);
        if (ns < best.ns) best = {ns, static_cast<double>(allocs) / static_cast<double>(calls)};
    }
    return best;
}

// Best of five rounds, each `rounds` passes of f over `inputs`.
template <class In, class F>
Timing time_each(const std::vector<In>& inputs, long rounds, const F& f) {
    const long n = static_cast<long>(inputs.size());
    return time_calls([&](long k) { return f(inputs[static_cast<std::size_t>(k % n)]); }, rounds * n);
}

// 30 nodes out to 40 years, denser at the short end, around 3% with a wave;
// `shift` moves every zero rate (a curve change between repricings).
inline std::shared_ptr<YieldTermStructure> log_linear_curve_30(Date today, double shift) {
    constexpr int n = 30;
    std::vector<Date> dates;
    std::vector<double> discounts;
    for (int i = 0; i < n; ++i) {
        const int days = i == 0 ? 0 : static_cast<int>(std::lround(14600.0 * std::pow(i / (n - 1.0), 2.0)));
        dates.push_back(today + std::max(days, i));
        const double t = (dates.back() - today) / 365.0;
        discounts.push_back(std::exp(-(0.03 + shift + 0.01 * std::sin(t / 7.0)) * t));
    }
    discounts[0] = 1.0;
    return InterpolatedDiscountCurve<LogLinear>::make(dates, discounts, Actual365Fixed::make(), std::nullopt);
}

}  // namespace orvane::bench

void* operator new(std::size_t n) {
    orvane::bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    orvane::bench::allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
