// The weighted beta of asset returns against benchmark returns: their
// covariance over the benchmark variance, from a two-component
// SequenceStatistics (the count correction cancels).
#pragma once

#include <optional>
#include <span>

#include "core/types.hpp"

namespace orvane {

// Without weights every pair weighs 1.0. Nothing is annualized.
Real benchmark_beta(std::span<const Real> asset_returns, std::span<const Real> benchmark_returns,
                    std::optional<std::span<const Real>> weights = std::nullopt);

}  // namespace orvane
