// FdmSnapshotCondition: keeps a copy of the grid values it sees at exactly
// its time (the values one small step before the valuation time, for theta).
#pragma once

#include "core/math/array.hpp"
#include "core/methods/finitedifferences/stepconditions/step_condition.hpp"
#include "core/patterns/cell.hpp"

namespace orvane {

class FdmSnapshotCondition final : public StepCondition {
public:
    explicit FdmSnapshotCondition(Real t) : t_(t) {}

    // Stores a copy of `a` when t equals the condition's time exactly.
    void apply_to(Array& a, Real t) const override;

    [[nodiscard]] Real time() const noexcept { return t_; }
    // The stored values; empty until stored.
    [[nodiscard]] Array values() const { return *values_.borrow(); }
    [[nodiscard]] bool has_values() const { return !values_.borrow()->empty(); }

private:
    Real t_;
    mutable Cell<Array> values_{Array{}};
};

}  // namespace orvane
