#include "core/models/calibrate.hpp"

#include <cmath>

namespace orvane::calibrate_detail {

void fail_no_instruments() { ORV_FAIL("no instruments provided"); }

std::vector<Real> checked_weights(std::vector<Real> weights, std::size_t instruments) {
    if (weights.empty()) return std::vector<Real>(instruments, 1.0);
    ORV_REQUIRE(weights.size() == instruments, "mismatch between number of instruments ({}) and weights ({})",
                instruments, weights.size());
    for (const Real w : weights)
        ORV_REQUIRE(std::isfinite(w) && w >= 0.0, "calibration weights must be finite and non-negative");
    return weights;
}

void check_mask(std::size_t parameters, std::size_t mask) {
    ORV_REQUIRE(mask == 0 || mask == parameters,
                "mismatch between number of parameters ({}) and fixed-parameter specs ({})", parameters, mask);
}

void check_final_residuals(const Array& residuals) {
    Real sum = 0.0;
    for (const Real r : residuals) {
        ORV_REQUIRE(std::isfinite(r), "nonfinite final calibration residuals");
        sum += r * r;
    }
    ORV_REQUIRE(std::isfinite(sum), "nonfinite final calibration cost");
}

}  // namespace orvane::calibrate_detail
