// NoArbitrageBounds: the values a European vanilla option can take under any
// model, from the discounted spot S Dq and the discounted strike K Dr:
//   call in [max(0, S Dq - K Dr), S Dq],  put in [max(0, K Dr - S Dq), K Dr].
// An engine whose rule (a quadrature, a truncated series) can leave them
// refuses a value outside them by more than what the rule itself can achieve,
// a relative slack times (S Dq + K Dr) (at least the rounding of parity,
// 2^-46), and puts a value outside by no more on the bound: a price that sits
// on a bound (deep in or out of the money) comes out of the rule on either
// side of it by the rule's own error.
#pragma once

#include <algorithm>
#include <utility>

#include "core/error.hpp"

#include "core/instruments/option_type.hpp"
#include "core/types.hpp"

namespace orvane {

struct NoArbitrageBounds {
    // 2^-46: the rounding a value may carry past a bound.
    static constexpr Real ROUNDING_SLACK = 1.4210854715202004e-14;

    Real lower;
    Real upper;
    Real slack;

    // relative_slack: the accuracy of the rule relative to S Dq + K Dr.
    [[nodiscard]] static NoArbitrageBounds of(OptionType type, Real discounted_spot, Real discounted_strike,
                                              Real relative_slack = ROUNDING_SLACK) noexcept {
        const bool call = type == OptionType::Call;
        const Real intrinsic = call ? discounted_spot - discounted_strike : discounted_strike - discounted_spot;
        return {std::max(intrinsic, 0.0), call ? discounted_spot : discounted_strike,
                std::max(relative_slack, ROUNDING_SLACK) * (discounted_spot + discounted_strike)};
    }

    // Within the bounds up to rounding; a NaN is not.
    [[nodiscard]] bool admits(Real value) const noexcept { return value >= lower - slack && value <= upper + slack; }
    // An admitted value, put on the bound it passed.
    [[nodiscard]] Real snap(Real value) const noexcept { return std::clamp(value, lower, upper); }
};

// The refusal of a value a rule left outside the bounds. It keeps the value
// and the bounds, so that a caller that can do with an approximate value (a
// calibration at a trial point) still has one; everyone else reads a
// CoreError.
class NoArbitrageRefusal : public CoreError {
public:
    NoArbitrageRefusal(CoreError error, Real value, NoArbitrageBounds bounds)
        : CoreError(std::move(error)), value_(value), bounds_(bounds) {}

    [[nodiscard]] Real value() const noexcept { return value_; }
    [[nodiscard]] const NoArbitrageBounds& bounds() const noexcept { return bounds_; }

private:
    Real value_;
    NoArbitrageBounds bounds_;
};

}  // namespace orvane
