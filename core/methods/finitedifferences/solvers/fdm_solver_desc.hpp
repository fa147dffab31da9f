// FdmSolverDesc: what a finite-difference problem is: grid, boundary and
// step conditions, payoff, maturity and step counts.
#pragma once

#include <cstddef>
#include <memory>

#include "core/methods/finitedifferences/meshers/fdm_mesher.hpp"
#include "core/methods/finitedifferences/schemes/boundary_condition_scheme_helper.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_step_condition_composite.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"
#include "core/types.hpp"

namespace orvane {

struct FdmSolverDesc {
    std::shared_ptr<const FdmMesher> mesher;
    BoundaryConditionSchemeHelper boundary_conditions;
    std::shared_ptr<const FdmStepConditionComposite> condition;
    std::shared_ptr<const FdmInnerValueCalculator> calculator;
    Real maturity;
    std::size_t time_steps;
    std::size_t damping_steps;
};

}  // namespace orvane
