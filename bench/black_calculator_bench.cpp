// ns per BlackCalculator construction, alone and followed by the value and
// every greek (delta, gamma, theta, vega, rho, dividend rho, forward delta,
// strike sensitivity, elasticity), over 1000 calls and puts with strikes
// 60..140 around a forward of 100 and a few volatilities; a row with zero
// volatility and one with zero strike take the special branches. For scale:
// the free Black formula price and its two first derivatives. Heap
// allocations per call are counted (expected 0).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/instruments/option_type.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/pricingengines/black_formula.hpp"

namespace {

std::atomic<long> allocations{0};

struct Timing {
    double ns;
    double allocations;
};

// Best of five batches of `rounds` calls over `inputs`.
template <class In, class F>
Timing time_calls(const std::vector<In>& inputs, int rounds, const F& f) {
    volatile double sink = 0.0;
    Timing best{1e300, 0.0};
    for (int r = 0; r < 5; ++r) {
        const long before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        double acc = 0.0;
        for (int k = 0; k < rounds; ++k)
            for (const auto& x : inputs) acc += f(x);
        const auto stop = std::chrono::steady_clock::now();
        sink = sink + acc;
        const double calls = static_cast<double>(rounds) * static_cast<double>(inputs.size());
        const double ns = std::chrono::duration<double, std::nano>(stop - start).count() / calls;
        if (ns < best.ns) best = {ns, static_cast<double>(allocations.load() - before) / calls};
    }
    return best;
}

void report(const char* what, Timing t) {
    std::printf("  %-56s %8.1f ns  %5.2f allocations/call\n", what, t.ns, t.allocations);
}

struct Input {
    orvane::OptionType type;
    double strike, forward, std_dev, discount;
};

std::vector<Input> inputs(double std_dev_scale, bool zero_strike) {
    std::vector<Input> v;
    for (int i = 0; i < 1000; ++i) {
        const double strike = zero_strike ? 0.0 : 60.0 + 0.08 * i;
        const auto type = i % 2 == 0 ? orvane::OptionType::Call : orvane::OptionType::Put;
        v.push_back({type, strike, 100.0, std_dev_scale * (0.1 + 0.3 * (i % 7) / 6.0), 0.97});
    }
    return v;
}

double all_greeks(const Input& q) {
    const orvane::BlackCalculator c(q.type, q.strike, q.forward, q.std_dev, q.discount);
    const double spot = 98.0, maturity = 1.5;
    return c.value() + c.delta(spot) + c.gamma(spot) + c.theta(spot, maturity) + c.vega(maturity) +
           c.rho(maturity) + c.dividend_rho(maturity) + c.delta_forward() + c.strike_sensitivity() +
           c.elasticity(spot);
}

}  // namespace

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main() {
    using namespace orvane;
    const auto quotes = inputs(1.0, false);
    std::printf("BlackCalculator, 1000 options, strikes 60..140 around F = 100 (best of 5)\n");
    report("construction", time_calls(quotes, 2000, [](const Input& q) {
               return BlackCalculator(q.type, q.strike, q.forward, q.std_dev, q.discount).d1();
           }));
    report("construction + value", time_calls(quotes, 2000, [](const Input& q) {
               return BlackCalculator(q.type, q.strike, q.forward, q.std_dev, q.discount).value();
           }));
    report("construction + value + all nine greeks", time_calls(quotes, 2000, all_greeks));
    report("  same, zero volatility", time_calls(inputs(0.0, false), 2000, all_greeks));
    report("  same, zero strike", time_calls(inputs(1.0, true), 2000, all_greeks));
    std::printf("For scale: the free Black formula functions\n");
    report("black_formula", time_calls(quotes, 2000, [](const Input& q) {
               return black_formula(q.type, q.strike, q.forward, q.std_dev, q.discount);
           }));
    report("black_formula + forward and std-dev derivatives", time_calls(quotes, 2000, [](const Input& q) {
               return black_formula(q.type, q.strike, q.forward, q.std_dev, q.discount) +
                      black_formula_forward_derivative(q.type, q.strike, q.forward, q.std_dev, q.discount) +
                      black_formula_std_dev_derivative(q.strike, q.forward, q.std_dev, q.discount);
           }));
    return 0;
}
