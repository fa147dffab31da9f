// The log-spot grid of the finite-difference Black-Scholes engines: it spans
// the range of the forward between today and maturity (dividends included),
// widened by a multiple of the standard deviation at the strike, and crowds
// its points around a concentration level when one is given.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "core/cashflows/cash_flow.hpp"
#include "core/methods/finitedifferences/meshers/fdm_1d_mesher.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/types.hpp"

namespace orvane {

// x_min and x_max, when given, replace the computed bounds; c_point is a
// (spot level, density) pair; each dividend is read for its date and amount
// (those outside [0, maturity] in process time are ignored). CoreError
// "negative or null underlying given" for a spot that is not positive;
// errors of the process, curves, volatility, inverse normal and concentrating
// mesher are passed on.
[[nodiscard]] Fdm1dMesher fdm_black_scholes_mesher(std::size_t size, const GeneralizedBlackScholesProcess& process,
                                                   Real maturity, Real strike, std::optional<Real> x_min,
                                                   std::optional<Real> x_max, Real eps, Real scale_factor,
                                                   std::optional<std::pair<Real, Real>> c_point,
                                                   std::span<const std::shared_ptr<CashFlow>> dividends,
                                                   Real spot_adjustment);

}  // namespace orvane
