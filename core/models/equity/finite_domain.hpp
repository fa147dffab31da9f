// FiniteDomain: every value finite, and with `positive` also strictly above
// zero (negative zero refused, positive subnormals accepted).
#pragma once

#include "core/math/optimization/constraint.hpp"

namespace orvane {

class FiniteDomain final : public Constraint {
public:
    explicit FiniteDomain(bool positive) noexcept : positive_(positive) {}

    [[nodiscard]] bool test(const Array& values) const override;
    // 0 with `positive`, -MAX_REAL otherwise.
    [[nodiscard]] Array lower_bound(const Array& values) const override;
    [[nodiscard]] bool positive() const noexcept { return positive_; }

private:
    bool positive_;
};

}  // namespace orvane
