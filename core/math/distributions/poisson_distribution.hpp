// The Poisson quantile.
#pragma once

#include "core/types.hpp"

namespace orvane {

// The quantile of a Poisson distribution of mean lambda, by summing the
// probability masses. Lambda is validated by the random-number classes that
// build it.
class InverseCumulativePoisson {
public:
    explicit InverseCumulativePoisson(Real lambda) : lambda_(lambda) {}

    // The smallest k with u <= P(K <= k), as a real holding a whole number;
    // fails with a CoreError for u outside [0, 1) and when the running sum
    // stops growing before it reaches u.
    [[nodiscard]] Real try_evaluate(Real u) const;

    [[nodiscard]] Real lambda() const noexcept { return lambda_; }

private:
    Real lambda_;
};

}  // namespace orvane
