// StepCondition: what the backward rollback applies to the grid values after
// every time step (early exercise, snapshots, ...).
#pragma once

#include "core/math/array.hpp"
#include "core/types.hpp"

namespace orvane {

class StepCondition {
public:
    virtual ~StepCondition() = default;
    // Changes the grid values `a` (in layout order) for time t.
    virtual void apply_to(Array& a, Real t) const = 0;

protected:
    StepCondition() = default;
    StepCondition(const StepCondition&) = default;
    StepCondition& operator=(const StepCondition&) = default;
};

}  // namespace orvane
