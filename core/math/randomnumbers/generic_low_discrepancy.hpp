// The low-discrepancy Monte Carlo policy: Gaussian draws from Sobol points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/math/distributions/normal_distribution.hpp"
#include "core/math/randomnumbers/inverse_cumulative_rsg.hpp"
#include "core/math/randomnumbers/sobol_sequence.hpp"

namespace orvane {

// Maps the points of a uniform low-discrepancy sequence through an inverse
// cumulative. The seed reaches only the Sobol dimensions beyond the Jaeckel
// table (32 and up). Gives no error estimate.
template <class LDS = SobolSequence, class IC = InverseCumulativeNormal>
struct GenericLowDiscrepancy {
    using rsg_type = InverseCumulativeRsg<LDS, IC>;
    static constexpr bool allows_error_estimate = false;

    // LDS::with_seed's errors pass through.
    [[nodiscard]] static rsg_type make_sequence_generator(std::size_t dimension, std::uint32_t seed) {
        return rsg_type(LDS::with_seed(dimension, seed), IC(0.0, 1.0));
    }
};

}  // namespace orvane
