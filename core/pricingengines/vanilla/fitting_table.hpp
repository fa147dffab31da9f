// FITTING_TABLE: the fixed 64-point rules of the exponential-fitting Heston
// engine. Row k integrates f over [0, inf) as sum_j weights[j] f(abscissae[j])
// and is exponentially fitted to the frequency key: x^m e^{-x} cos(key x) and
// x^m e^{-x} sin(key x) integrate exactly for low m (for every m <= 63 in rows
// 1..146). Row 0 (key 0) is the 64-point Gauss-Laguerre rule. Keys ascend,
// abscissae run largest first, weights include the factor e^x.
// The data live in the generated fitting_table.cpp (tools/gen_fitting_table.py).
#pragma once

#include <array>
#include <cstddef>

#include "core/types.hpp"

namespace orvane {

inline constexpr std::size_t FITTING_TABLE_ROWS = 147;
inline constexpr std::size_t FITTING_RULE_POINTS = 64;

struct FittingRule {
    Real key;
    std::array<Real, FITTING_RULE_POINTS> abscissae;
    std::array<Real, FITTING_RULE_POINTS> weights;
};

extern const std::array<FittingRule, FITTING_TABLE_ROWS> FITTING_TABLE;

}  // namespace orvane
