// Fdm1dMesher: the points of one grid direction with the spacing on either
// side of each point; the spacing beyond the ends is the null real.
#pragma once

#include <vector>

#include "core/types.hpp"

namespace orvane {

struct Fdm1dMesher {
    std::vector<Real> locations;  // strictly increasing
    std::vector<Real> dplus;      // dplus[i] = locations[i+1] - locations[i]; null at the last point
    std::vector<Real> dminus;     // dminus[i] = locations[i] - locations[i-1]; null at the first point

    [[nodiscard]] std::size_t size() const noexcept { return locations.size(); }

    // Fills dplus and dminus from the locations.
    void compute_spacings();
};

}  // namespace orvane
