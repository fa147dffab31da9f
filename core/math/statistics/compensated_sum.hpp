// CompensatedSum: a running sum that carries its rounding error in a separate
// correction (Neumaier's variant of Kahan summation), so that long sums of
// terms of mixed size keep their accuracy. Used by every sum of the sequence,
// convergence and discrepancy statistics.
#pragma once

#include <cmath>

#include "core/types.hpp"

namespace orvane {

struct CompensatedSum {
    Real sum = 0.0;
    Real correction = 0.0;

    void add(Real term) noexcept {
        const Real next = sum + term;
        // The rounding error of sum + term, recovered from the larger operand.
        correction = correction + (std::fabs(sum) >= std::fabs(term) ? (sum - next) + term : (term - next) + sum);
        sum = next;
    }
    [[nodiscard]] Real result() const noexcept { return sum + correction; }
};

}  // namespace orvane
