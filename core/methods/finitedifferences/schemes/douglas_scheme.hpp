// DouglasScheme: one backward step of the Douglas alternating-direction
// theta scheme: an explicit predictor over the whole operator, then one
// implicit correction per splitting direction.
#pragma once

#include <memory>
#include <optional>

#include "core/math/array.hpp"
#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"
#include "core/methods/finitedifferences/schemes/boundary_condition_scheme_helper.hpp"
#include "core/types.hpp"

namespace orvane {

class DouglasScheme {
public:
    DouglasScheme(Real theta, std::shared_ptr<FdmLinearOpCell> op, BoundaryConditionSchemeHelper bc_set);

    void set_step(Real dt) noexcept { dt_ = dt; }
    // Replaces `a` by its value one step of dt earlier than t. CoreErrors:
    // "the timestep is not set: call set_step before stepping", "a step
    // towards negative time given", and the operator's. Allocates only on the
    // first step (its working arrays), never after.
    void step(Array& a, Real t);

    [[nodiscard]] std::optional<Real> dt() const noexcept { return dt_; }

private:
    Real theta_;
    std::shared_ptr<FdmLinearOpCell> op_;
    BoundaryConditionSchemeHelper bc_set_;
    std::optional<Real> dt_;
    Array y_;
    Array rhs_;
    Array applied_;
};

}  // namespace orvane
