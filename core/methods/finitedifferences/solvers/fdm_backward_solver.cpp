/*
 * Rolls an array of values back between two times by choosing a time-stepping scheme and handing
 * it to a finite-difference model. The Douglas scheme can be preceded by implicit Euler damping
 * steps, and both phases work in place on the same array with the same step conditions and
 * stopping times.
 */
#include "core/methods/finitedifferences/solvers/fdm_backward_solver.hpp"

#include <utility>

#include "core/error.hpp"
#include "core/methods/finitedifferences/finite_difference_model.hpp"
#include "core/methods/finitedifferences/schemes/douglas_scheme.hpp"
#include "core/methods/finitedifferences/schemes/implicit_euler_scheme.hpp"

namespace orvane {

FdmBackwardSolver::FdmBackwardSolver(std::shared_ptr<FdmLinearOpCell> op, BoundaryConditionSchemeHelper bc_set,
                                     std::shared_ptr<const FdmStepConditionComposite> condition,
                                     FdmSchemeDesc scheme_desc)
    : op_(std::move(op)), bc_set_(std::move(bc_set)), condition_(std::move(condition)), scheme_desc_(scheme_desc) {}

void FdmBackwardSolver::rollback(Array& rhs, std::size_t steps, std::size_t damping_steps, Real from,
                                 Real to) const {
    const FdmSchemeType type = scheme_desc_.type;
    // refused before any step, so an unsupported type costs no damping work
    ORV_REQUIRE(type == FdmSchemeType::Douglas || type == FdmSchemeType::ImplicitEuler,
                "the {} scheme is not available: the backward solver has Douglas and implicit Euler only", type);

    // Damping and main steps share one step length. From 1 to 0 with 8 steps and 2 damping steps,
    // damping ends at 1 - 2/10 = 0.8, leaving 8 steps of 0.1.
    const Real damping_to =
        from - (from - to) * static_cast<Real>(damping_steps) / static_cast<Real>(steps + damping_steps);
    const auto stopping_times = condition_->stopping_times();

    if (type == FdmSchemeType::Douglas) {
        if (damping_steps > 0) {
            FiniteDifferenceModel<ImplicitEulerScheme> damping(ImplicitEulerScheme(op_, bc_set_), stopping_times);
            damping.rollback(rhs, from, damping_to, damping_steps, condition_.get());
        }
        // Starts where damping stopped; without damping steps, damping_to equals from.
        FiniteDifferenceModel<DouglasScheme> model(DouglasScheme(scheme_desc_.theta, op_, bc_set_), stopping_times);
        model.rollback(rhs, damping_to, to, steps, condition_.get());
    } else {
        // Damping would use this same scheme, so its steps are merged into one run, 10 in the
        // example above.
        FiniteDifferenceModel<ImplicitEulerScheme> model(ImplicitEulerScheme(op_, bc_set_), stopping_times);
        model.rollback(rhs, from, to, steps + damping_steps, condition_.get());
    }
}

}  // namespace orvane
