// ImplicitEulerScheme: one backward step (I - dt L) a_new = a of the fully
// implicit scheme, for an operator with a single splitting direction.
#pragma once

#include <memory>
#include <optional>

#include "core/math/array.hpp"
#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"
#include "core/methods/finitedifferences/schemes/boundary_condition_scheme_helper.hpp"
#include "core/types.hpp"

namespace orvane {

class ImplicitEulerScheme {
public:
    ImplicitEulerScheme(std::shared_ptr<FdmLinearOpCell> op, BoundaryConditionSchemeHelper bc_set);

    void set_step(Real dt) noexcept { dt_ = dt; }
    // Replaces `a` by its value one step of dt earlier than t. CoreErrors:
    // "the timestep is not set: call set_step before stepping", "a step
    // towards negative time given", an operator splitting into more than one
    // direction, and the operator's.
    void step(Array& a, Real t);

    [[nodiscard]] std::optional<Real> dt() const noexcept { return dt_; }

private:
    std::shared_ptr<FdmLinearOpCell> op_;
    BoundaryConditionSchemeHelper bc_set_;
    std::optional<Real> dt_;
    Array x_;
};

}  // namespace orvane
