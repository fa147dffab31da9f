#include "optimize/simulated_annealing.hpp"

namespace orvane::opt::simulated_annealing {

bool metropolis_accepts(double f, double f_cur, double T, double u) noexcept {
    const double delta = f - f_cur;
    // Between values of opposite sign near the largest double the difference
    // overflows while the scaled one may not.
    const double scaled = std::isinf(delta) ? f / T - f_cur / T : delta / T;
    return u < std::exp(-scaled);
}

}  // namespace orvane::opt::simulated_annealing
