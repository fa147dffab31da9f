// ns per survival_probability(t) through the DefaultProbabilityTermStructure
// interface (range check, jump walk, then the curve's own function) on a
// 10-node backward-flat hazard-rate curve and on FlatHazardRate, over queries
// spread across the curve; the bare node function and exp(-h t) are timed
// alongside for comparison.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/credit/flat_hazard_rate.hpp"
#include "core/termstructures/credit/interpolated_hazard_rate_curve.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace {

template <class F>
double ns_per_call(const F& f, const std::vector<double>& queries, int rounds) {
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

std::vector<double> spread_queries(double last) {
    std::vector<double> queries(4096);
    unsigned state = 12345u;
    for (auto& q : queries) {
        state = state * 1664525u + 1013904223u;
        q = last * (static_cast<double>(state >> 8) / 16777216.0);
    }
    return queries;
}

}  // namespace

int main() {
    using namespace orvane;
    const Date reference(20, Month::March, 2024);
    // CDS-like pillars: 6M, 1Y, 2Y, 3Y, 4Y, 5Y, 7Y, 10Y, 15Y after the reference node.
    const int months[] = {0, 6, 12, 24, 36, 48, 60, 84, 120, 180};
    std::vector<Date> dates;
    std::vector<double> rates;
    for (int i = 0; i < 10; ++i) {
        // Month index from January: March is 2.
        const int index = 2 + months[i];
        dates.push_back(Date(20, static_cast<Month>(index % 12 + 1), 2024 + index / 12));
        rates.push_back(0.01 + 0.002 * i);
    }
    const auto curve =
        InterpolatedHazardRateCurve<BackwardFlat>::with_calendar(dates, rates, Actual365Fixed::make(), std::nullopt);
    const std::shared_ptr<const DefaultProbabilityTermStructure> node_curve = curve;
    const std::shared_ptr<const DefaultProbabilityTermStructure> flat =
        FlatHazardRate::with_rate(reference, Actual365Fixed::make(), 0.015);

    const std::vector<double> node_queries = spread_queries(curve->max_time());
    const std::vector<double> flat_queries = spread_queries(15.0);
    const BackwardFlatInterpolation bare(std::vector<double>(curve->times().begin(), curve->times().end()), rates);
    const int rounds = 2000;

    std::printf("%zu random queries x %d rounds (best of 5)\n", node_queries.size(), rounds);
    std::printf("10-node backward-flat hazard-rate curve\n");
    std::printf("  survival_probability(t)          %6.2f ns\n",
                ns_per_call([&](double t) { return node_curve->survival_probability(t); }, node_queries, rounds));
    std::printf("  survival_probability(t, true)    %6.2f ns\n",
                ns_per_call([&](double t) { return node_curve->survival_probability(t, true); }, node_queries,
                            rounds));
    std::printf("  default_density(t)               %6.2f ns\n",
                ns_per_call([&](double t) { return node_curve->default_density(t); }, node_queries, rounds));
    std::printf("  bare survival_probability_from_nodes %6.2f ns\n",
                ns_per_call([&](double t) { return survival_probability_from_nodes(bare, t); }, node_queries,
                            rounds));
    std::printf("FlatHazardRate (quote read per call)\n");
    std::printf("  survival_probability(t)          %6.2f ns\n",
                ns_per_call([&](double t) { return flat->survival_probability(t); }, flat_queries, rounds));
    std::printf("  survival_probability(t, true)    %6.2f ns\n",
                ns_per_call([&](double t) { return flat->survival_probability(t, true); }, flat_queries, rounds));
    std::printf("  bare exp(-h t)                   %6.2f ns\n",
                ns_per_call([&](double t) { return std::exp(-0.015 * t); }, flat_queries, rounds));
    return 0;
}
