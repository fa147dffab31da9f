// A one-dimensional grid on [start, end] whose points crowd around a
// concentration point (sinh stretching), optionally with that point on a node.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "core/methods/finitedifferences/meshers/fdm_1d_mesher.hpp"
#include "core/types.hpp"

namespace orvane {

// c_point: (point, density); a smaller density concentrates more. Without a
// c_point the grid is uniform. With require_c_point the point falls on a
// node. CoreErrors: "end must be larger than start", "cPoint is required in
// grid but not given", "cPoint must be between start and end", "density > 0
// required". A size of 0 is fatal.
[[nodiscard]] Fdm1dMesher concentrating_1d_mesher(std::size_t size, std::optional<std::pair<Real, Real>> c_point,
                                                  bool require_c_point, Real start, Real end);

}  // namespace orvane
