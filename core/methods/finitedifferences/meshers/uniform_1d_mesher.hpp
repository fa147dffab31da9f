// Equally spaced points from start to end, the last one exactly end.
#pragma once

#include <cstddef>

#include "core/methods/finitedifferences/meshers/fdm_1d_mesher.hpp"
#include "core/types.hpp"

namespace orvane {

// size points start + h * i with h = (end - start) / (size - 1), the last
// point exactly end; h on both sides of every point, the null real beyond the
// ends. CoreError "end must be larger than start" unless start < end; a size
// of 0 is fatal.
[[nodiscard]] Fdm1dMesher uniform_1d_mesher(std::size_t size, Real start, Real end);

}  // namespace orvane
