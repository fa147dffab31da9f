/*
 * Computes one firefly move and the stopping test. The move pulls x towards the attractor by a
 * factor that decays with box-scaled distance, adds a random step of scale a, and keeps the result
 * in the box.
 */
#include "optimize/firefly.hpp"

#include <cmath>

namespace orvane::opt::firefly {

void moved(std::span<const double> x, std::span<const double> attractor, const BoxSpace& box,
           const FireflyOptions& options, SplitMix64& stream, double a, std::span<double> out) noexcept {
    const auto free = box.free();
    // An empty attractor means a purely random step: beta stays 0 and g falls back to x[c].
    const bool attracted = !attractor.empty();
    double beta = 0.0;
    if (attracted) {
        double r2 = 0.0;
        for (const std::size_t c : free) {
            const double d = (attractor[c] - x[c]) / box.width(c);
            r2 += d * d;
        }
        beta = options.beta0 * std::exp(-options.gamma * r2);
    }
    std::copy(x.begin(), x.end(), out.begin());
    for (const std::size_t c : free) {
        const double lo = box.lower(c);
        const double up = box.upper(c);
        const double w = up - lo;
        const double g = attracted ? attractor[c] : x[c];
        const double s = a * (stream.uniform() - 0.5);
        // No net move keeps x[c] exactly, with no clamping or rounding.
        if (beta * (g - x[c]) + s * w == 0.0) {
            out[c] = x[c];
            continue;
        }
        // measured from the nearer end, so beta = 1 lands exactly on g
        double m = beta <= 0.5 ? x[c] + beta * (g - x[c]) : g - (1.0 - beta) * (g - x[c]);
        m = clamp_into(m, lo, up);
        const double z = m + s * w;
        if (std::isfinite(z) && lo <= z && z <= up) {
            out[c] = z;
            continue;
        }
        // fold the step back into the box, reflecting at the walls as often as needed
        double t = clamp_into((m - lo) / w, 0.0, 1.0) + s;
        // Reflection has period 2: t = 1.3 ends at 0.7, and t = -0.2 becomes 1.8, then 0.2.
        t = std::fmod(t, 2.0);
        if (t < 0.0) t += 2.0;
        if (t > 1.0) t = 2.0 - t;
        out[c] = box.coordinate(c, t);
    }
}

bool converged(double a, double xatol, double fatol, const Swarm& swarm, const BoxSpace& box) noexcept {
    // The step scale must be small too; these negated tests make NaN count as not converged.
    if (!(a <= xatol)) return false;
    if (!(global::spread(swarm.values) <= fatol)) return false;
    return global::coordinates_within(box, swarm.points, swarm.size, xatol);
}

}  // namespace orvane::opt::firefly
