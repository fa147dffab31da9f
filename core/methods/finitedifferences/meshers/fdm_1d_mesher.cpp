/*
 * Derives the spacings of a one-dimensional grid from its points.
 */
#include "core/methods/finitedifferences/meshers/fdm_1d_mesher.hpp"

namespace orvane {

// Each gap is computed once and stored for both neighbours, which keeps dplus[i] and dminus[i + 1]
// identical; the two entries no gap reaches stay null.
void Fdm1dMesher::compute_spacings() {
    const std::size_t n = locations.size();
    dplus.assign(n, NULL_REAL);
    dminus.assign(n, NULL_REAL);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Real h = locations[i + 1] - locations[i];
        dplus[i] = h;
        dminus[i + 1] = h;
    }
}

}  // namespace orvane
