/*
 * Advances one particle at a time and tests whether the swarm has settled. Velocities are in box
 * widths and positions physical, so a move converts to the unit interval, adds the velocity and
 * converts back. Both functions work on the shared Swarm arrays.
 */
#include "optimize/particle_swarm.hpp"

#include <cmath>

namespace orvane::opt::particle_swarm {

void moved(Swarm& swarm, std::size_t k, std::span<const double> global_best, const BoxSpace& box,
           const ParticleSwarmOptions& options, SplitMix64& stream) noexcept {
    const std::span<double> position = swarm.position(k);
    const std::span<double> velocity = swarm.velocity(k);
    const std::span<const double> best = swarm.best_position(k);
    const auto free = box.free();
    const double clamp = options.velocity_clamp;
    for (std::size_t j = 0; j < free.size(); ++j) {
        const std::size_t c = free[j];
        const double w = box.width(c);
        const double r1 = stream.uniform();
        const double r2 = stream.uniform();
        // With width 10, a best 4 away, cognitive 1.5 and r1 0.5, the cognitive term is 0.3 box
        // widths.
        double v = options.inertia * velocity[j] + options.cognitive * r1 * (best[c] - position[c]) / w +
                   options.social * r2 * (global_best[c] - position[c]) / w;
        v = clamp_into(v, -clamp, clamp);
        velocity[j] = v;
        // Leaves the position bit for bit unchanged; both draws are already taken, so the stream
        // advances equally either way.
        if (v == 0.0) continue;
        const double p = clamp_into((position[c] - box.lower(c)) / w, 0.0, 1.0);
        const double q = p + v;
        position[c] = box.coordinate(c, clamp_into(q, 0.0, 1.0));
        // a particle that reaches a wall stops there
        if ((v < 0.0 && q <= 0.0) || (v > 0.0 && q >= 1.0)) velocity[j] = 0.0;
    }
}

bool converged(const Swarm& swarm, const BoxSpace& box, double xatol, double fatol) noexcept {
    // The negated comparison makes a NaN spread count as not converged.
    if (!(global::spread(swarm.values) <= fatol)) return false;
    if (!global::coordinates_within(box, swarm.positions, swarm.size, xatol)) return false;
    for (const double v : swarm.velocities)
        if (!(std::fabs(v) <= xatol)) return false;
    return true;
}

}  // namespace orvane::opt::particle_swarm
