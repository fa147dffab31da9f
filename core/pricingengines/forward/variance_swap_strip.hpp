// VarianceSwapStrip: the call and put strikes with which a variance swap is
// replicated, and the option weights that reproduce the log contract for a
// maturity t: the payoff f(k) = (2/t)((k - k0)/k0 - ln(k/k0)) is interpolated
// linearly between strikes, with calls above the boundary strike k0 and puts
// below it; each side is extended by one virtual strike dk beyond its last
// (Demeterfi, Derman, Kamal and Zou, "More than you ever wanted to know about
// volatility swaps", 1999, section 3).
#pragma once

#include <span>
#include <vector>

#include "core/instruments/variance_swap.hpp"
#include "core/types.hpp"

namespace orvane {

class VarianceSwapStrip {
public:
    static constexpr std::size_t MAX_RAW_STRIKES = 4096;

    // Checks dk, then per side (calls first) the raw count (2..4096) and the
    // strikes (finite, positive); sorts calls ascending and puts descending,
    // drops repeated strikes, then requires two distinct strikes per side, a
    // common boundary strike and tails that stay positive and move outward.
    VarianceSwapStrip(std::span<const Real> call_strikes, std::span<const Real> put_strikes, Real dk);

    // f(k) for the boundary k0 and maturity t.
    [[nodiscard]] static Real payoff(Real k0, Real k, Real t);
    // The calls (ascending) then the puts (descending); the boundary strike
    // appears in both.
    [[nodiscard]] std::vector<VarianceOptionWeight> weights(Real t) const;

    // The lowest call, which is also the highest put.
    [[nodiscard]] Real boundary_strike() const noexcept { return call_strikes_.front(); }
    [[nodiscard]] const std::vector<Real>& call_strikes() const noexcept { return call_strikes_; }
    [[nodiscard]] const std::vector<Real>& put_strikes() const noexcept { return put_strikes_; }
    [[nodiscard]] Real dk() const noexcept { return dk_; }

private:
    std::vector<Real> call_strikes_;
    std::vector<Real> put_strikes_;
    Real dk_;
};

}  // namespace orvane
