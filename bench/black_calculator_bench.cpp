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
#include "bench/bench_support.hpp"


namespace {

using namespace orvane::bench;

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

int main() {
    using namespace orvane;
    const auto quotes = inputs(1.0, false);
    std::printf("BlackCalculator, 1000 options, strikes 60..140 around F = 100 (best of 5)\n");
    report("construction", time_each(quotes, 2000, [](const Input& q) {
               return BlackCalculator(q.type, q.strike, q.forward, q.std_dev, q.discount).d1();
           }));
    report("construction + value", time_each(quotes, 2000, [](const Input& q) {
               return BlackCalculator(q.type, q.strike, q.forward, q.std_dev, q.discount).value();
           }));
    report("construction + value + all nine greeks", time_each(quotes, 2000, all_greeks));
    report("  same, zero volatility", time_each(inputs(0.0, false), 2000, all_greeks));
    report("  same, zero strike", time_each(inputs(1.0, true), 2000, all_greeks));
    std::printf("For scale: the free Black formula functions\n");
    report("black_formula", time_each(quotes, 2000, [](const Input& q) {
               return black_formula(q.type, q.strike, q.forward, q.std_dev, q.discount);
           }));
    report("black_formula + forward and std-dev derivatives", time_each(quotes, 2000, [](const Input& q) {
               return black_formula(q.type, q.strike, q.forward, q.std_dev, q.discount) +
                      black_formula_forward_derivative(q.type, q.strike, q.forward, q.std_dev, q.discount) +
                      black_formula_std_dev_derivative(q.strike, q.forward, q.std_dev, q.discount);
           }));
    return 0;
}
