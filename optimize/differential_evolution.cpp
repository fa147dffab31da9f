/*
 * Builds differential evolution trial points and tests for convergence. The minimize loop calls
 * converged on the current population, then trial for each member, which reads its donors from
 * that unchanged population and writes only to out and the random stream.
 */
#include "optimize/differential_evolution.hpp"

#include "optimize/global_search.hpp"

namespace orvane::opt::differential_evolution {

void trial(const Population& population, std::size_t i, const BoxSpace& box, const DifferentialEvolutionOptions& options,
           SplitMix64& stream, std::span<double> out) {
    const std::size_t size = population.size;
    // Each draw is taken over the indices not yet used and shifted past them
    // in ascending order, so the donors are distinct and uniformly chosen.
    std::size_t r1 = stream.below(size - 1);
    if (r1 >= i) ++r1;
    std::size_t r2 = stream.below(size - 2);
    const std::size_t pair[2] = {std::min(i, r1), std::max(i, r1)};
    // With size 5, i = 2 and r1 = 3, a draw of 2 is shifted to 3 and then to 4.
    for (const std::size_t v : pair)
        if (r2 >= v) ++r2;
    std::size_t r3 = stream.below(size - 3);
    std::size_t triple[3] = {i, r1, r2};
    std::sort(std::begin(triple), std::end(triple));
    for (const std::size_t v : triple)
        if (r3 >= v) ++r3;

    const auto x = population.point(i);
    std::copy(x.begin(), x.end(), out.begin());
    const auto free = box.free();
    // Coordinate jrand takes the donor value whatever its draw, so crossover happens even with CR
    // at 0.
    const std::size_t jrand = stream.below(free.size());
    const auto u1 = population.unit(r1);
    const auto u2 = population.unit(r2);
    const auto u3 = population.unit(r3);
    const double F = options.mutation;
    const double CR = options.recombination;
    for (std::size_t k = 0; k < free.size(); ++k) {
        const double u = stream.uniform();
        if (k != jrand && !(u < CR)) continue;
        double d = u1[k] + F * (u2[k] - u3[k]);
        // The negated test also replaces a NaN d.
        if (!(d >= 0.0 && d <= 1.0)) d = stream.uniform();
        out[free[k]] = box.coordinate(free[k], d);
    }
}

bool converged(const Population& population, const BoxSpace& box, double xatol, double fatol) noexcept {
    // Negated so that a NaN spread counts as not converged.
    if (!(global::spread(population.values) <= fatol)) return false;
    return global::coordinates_within(box, population.points, population.size, xatol);
}

}  // namespace orvane::opt::differential_evolution
