// The options of SLSQP (method 3 of the optimizer library).
#pragma once

#include <optional>

namespace orvane::opt {

struct SlsqpOptions {
    // The one tolerance of every convergence test; absent: Common tol, else 1e-6.
    std::optional<double> ftol = std::nullopt;
};

}  // namespace orvane::opt
