// ZeroYieldStructure: the form of yield curves defined by a continuously
// compounded zero yield z(t); the discount factor is exp(-z(t) t), and exactly
// 1 at t = 0 without evaluating z.
#pragma once

#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class ZeroYieldStructure : public YieldTermStructure {
public:
    // The continuously compounded zero yield at t.
    [[nodiscard]] virtual Real zero_yield_impl(Real t) const = 0;

    [[nodiscard]] Real discount_impl(Real t) const final;

protected:
    ZeroYieldStructure() = default;
};

}  // namespace orvane
