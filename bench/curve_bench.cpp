// ns per discount(t) on a 30-node log-linear discount curve, through the
// YieldTermStructure interface (range check, then the interpolation), over
// queries spread across the whole curve; the bare interpolation is timed
// alongside for comparison.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/termstructures/yield/discount_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace {

// Times rounds passes over queries five times and keeps the fastest, so a run disturbed by other
// load drops out. The figure is elapsed time over rounds * queries.size() and includes the loop
// and the addition; both factors must be non-zero.
template <class F>
double ns_per_call(const F& f, const std::vector<double>& queries, int rounds) {
    // Writing each total to a volatile makes it observable, so the optimiser cannot discard the
    // calls being timed.
    volatile double sink = 0.0;
    double best = 1e300;
    for (int r = 0; r < 5; ++r) {
        const auto start = std::chrono::steady_clock::now();
        double acc = 0.0;
        for (int k = 0; k < rounds; ++k)
            for (double q : queries) acc += f(q);
        const auto stop = std::chrono::steady_clock::now();
        sink = sink + acc;
        const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
        best = std::min(best, ns / (static_cast<double>(rounds) * static_cast<double>(queries.size())));
    }
    return best;
}

}  // namespace

int main() {
    using namespace orvane;
    constexpr int n = 30;
    const Date reference(15, Month::March, 2024);
    std::vector<Date> dates;
    std::vector<double> discounts;
    for (int i = 0; i < n; ++i) {
        // Nodes thicker at the short end, out to 40 years.
        const int days = i == 0 ? 0 : static_cast<int>(std::lround(14600.0 * std::pow(i / (n - 1.0), 2.0)));
        // The quadratic gives 0, 17, 69, ... 14600 days for 30 nodes; the floor of i days keeps
        // dates strictly increasing if the nodes are packed more tightly.
        dates.push_back(reference + std::max(days, i));
        const double t = (dates.back() - reference) / 365.0;
        // The zero rate swings between 2 % and 4 %, so each discount is positive and has a
        // logarithm.
        discounts.push_back(std::exp(-(0.03 + 0.01 * std::sin(t / 7.0)) * t));
    }
    discounts[0] = 1.0;
    const auto curve =
        InterpolatedDiscountCurve<LogLinear>::make(dates, discounts, Actual365Fixed::make(), std::nullopt);
    const std::shared_ptr<const YieldTermStructure> yts = curve;
    const double last = curve->max_time();

    std::vector<double> queries(4096);
    unsigned state = 12345u;
    for (auto& q : queries) {
        state = state * 1664525u + 1013904223u;
        // The shift keeps the top 24 bits and the division by 2^24 maps them to [0, 1), so q stays
        // below the last node and passes the range check. The fixed starting state gives the same
        // queries on each run.
        q = last * (static_cast<double>(state >> 8) / 16777216.0);
    }

    // Built on the curve's own times and the same discounts, so the gap between the two printed
    // times is the cost of the interface.
    const LogLinearInterpolation bare(std::vector<double>(curve->times().begin(), curve->times().end()), discounts);
    const int rounds = 2000;
    std::printf("30-node log-linear discount curve, %zu random queries x %d rounds (best of 5)\n", queries.size(),
                rounds);
    std::printf("  discount(t)            %6.2f ns\n",
                ns_per_call([&](double t) { return yts->discount(t); }, queries, rounds));
    std::printf("  bare interpolation     %6.2f ns\n",
                ns_per_call([&](double t) { return bare.value(t); }, queries, rounds));
    return 0;
}
