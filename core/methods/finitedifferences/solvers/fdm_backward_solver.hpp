// FdmBackwardSolver: rolls grid values back in time with the scheme of a
// scheme description, after an optional phase of implicit Euler damping
// steps that smooths the payoff's kinks.
#pragma once

#include <cstddef>
#include <memory>

#include "core/math/array.hpp"
#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"
#include "core/methods/finitedifferences/schemes/boundary_condition_scheme_helper.hpp"
#include "core/methods/finitedifferences/schemes/fdm_scheme_desc.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_step_condition_composite.hpp"
#include "core/types.hpp"

namespace orvane {

class FdmBackwardSolver {
public:
    FdmBackwardSolver(std::shared_ptr<FdmLinearOpCell> op, BoundaryConditionSchemeHelper bc_set,
                      std::shared_ptr<const FdmStepConditionComposite> condition, FdmSchemeDesc scheme_desc);

    // Rolls rhs back from `from` to `to`: damping_steps implicit Euler steps,
    // then `steps` steps of the described scheme, every step followed by the
    // conditions. Douglas and ImplicitEuler only: any other type fails with a
    // CoreError naming it.
    void rollback(Array& rhs, std::size_t steps, std::size_t damping_steps, Real from, Real to) const;

private:
    std::shared_ptr<FdmLinearOpCell> op_;
    BoundaryConditionSchemeHelper bc_set_;
    std::shared_ptr<const FdmStepConditionComposite> condition_;
    FdmSchemeDesc scheme_desc_;
};

}  // namespace orvane
