// The Hull-White trinomial tree: ns per node to build and fit the tree to a
// curve, and to roll a 10-year discount bond back to 0 on it, for 100 to 2000
// steps. Beside each rollback: the same rollback written as a plain loop over
// the tree's branchings with the fitted shift read once per level (no asset,
// no virtual short rate, no fitting-table lookup) but one exponential per
// node; the lattice keeps each level's discount factors once the fitting has
// computed them, so its rollback takes none and runs faster than the plain
// loop. Both must give the curve's 10-year discount factor.
// Allocations per build and per rollback are shown (a rollback allocates
// only when the bond is placed, never per level).
//
// Curve: the 30-node log-linear discount curve of bench_support; a = 0.1,
// sigma = 0.01.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "core/math/time_grid.hpp"
#include "core/methods/lattices/discretized_discount_bond.hpp"
#include "core/methods/lattices/tree_lattice_1d.hpp"
#include "core/models/shortrate/hull_white.hpp"
#include "core/time/date.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

// The plain rollback of a unit paid at the last level; phi holds the fitted
// shift per level; the two buffers are the caller's.
double plain_rollback(const TrinomialTree& tree, const TimeGrid& grid, const std::vector<double>& phi,
                      std::vector<double>& values, std::vector<double>& next) {
    const std::size_t n = tree.levels();
    values.assign(tree.size(n - 1), 1.0);
    for (std::size_t i = n - 1; i-- > 0;) {
        const Branching& b = tree.branching(i);
        const std::size_t size = tree.size(i);
        next.resize(size);
        const double dt = grid.steps()[i];
        for (std::size_t j = 0; j < size; ++j) {
            const double expected = b.probabilities[0][j] * values[b.descendant(j, 0)] +
                                    b.probabilities[1][j] * values[b.descendant(j, 1)] +
                                    b.probabilities[2][j] * values[b.descendant(j, 2)];
            next[j] = std::exp(-(tree.underlying(i, j) + phi[i]) * dt) * expected;
        }
        values.swap(next);
    }
    return values[0];
}

}  // namespace

int main() {
    const Date today(15, Month::May, 2024);
    const auto curve = log_linear_curve_30(today, 0.0);
    const auto model = HullWhite::make(Handle<YieldTermStructure>(curve), 0.1, 0.01);
    const double expected = curve->discount(10.0);

    std::printf("Hull-White tree, 10-year discount bond (P(10) = %.15f)\n", expected);
    std::printf("%6s %8s | %10s %9s | %10s %9s %10s | %10s %10s\n", "steps", "nodes", "build ns", "allocs",
                "roll ns", "allocs", "|PV-P|", "plain ns", "|PV-P|");
    for (std::size_t steps : {100u, 250u, 500u, 1000u, 2000u}) {
        const TimeGrid grid(10.0, steps);
        const auto lattice = model->borrow()->tree(grid);
        const TrinomialTree& tree = lattice->impl().tree();
        double nodes = 0.0;
        for (std::size_t i = 0; i < tree.levels(); ++i) nodes += static_cast<double>(tree.size(i));

        const long build_calls = steps >= 1000 ? 3 : 10;
        const Timing build = time_calls(
            [&](long) { return lattice->impl().time_grid()[1] + model->borrow()->tree(grid)->time_grid()[1]; },
            build_calls);

        DiscretizedDiscountBond bond;
        double pv = 0.0;
        const long roll_calls = steps >= 1000 ? 5 : 20;
        const Timing roll = time_calls(
            [&](long) {
                bond.initialize(lattice, 10.0);
                bond.rollback(0.0);
                pv = bond.present_value();
                return pv;
            },
            roll_calls);

        std::vector<double> phi(steps);
        for (std::size_t i = 0; i < steps; ++i) phi[i] = lattice->impl().dynamics()->short_rate(grid[i], 0.0);
        std::vector<double> values;
        std::vector<double> next;
        values.reserve(tree.size(steps));
        next.reserve(tree.size(steps));
        double plain_pv = 0.0;
        const Timing plain = time_calls(
            [&](long) {
                plain_pv = plain_rollback(tree, grid, phi, values, next);
                return plain_pv;
            },
            roll_calls);

        std::printf("%6zu %8.0f | %10.2f %9.0f | %10.2f %9.1f %10.2e | %10.2f %10.2e\n", steps, nodes,
                    build.ns / nodes, build.allocations, roll.ns / nodes, roll.allocations, std::fabs(pv - expected),
                    plain.ns / nodes, std::fabs(plain_pv - expected));
    }
    return 0;
}
