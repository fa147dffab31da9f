/*
 * Steps values back in time with a single implicit solve: the operator and boundary conditions are
 * set to the step's times, the conditions may adjust both sides, and the solution is swapped into
 * the caller's array.
 */
#include "core/methods/finitedifferences/schemes/implicit_euler_scheme.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"

namespace orvane {

ImplicitEulerScheme::ImplicitEulerScheme(std::shared_ptr<FdmLinearOpCell> op, BoundaryConditionSchemeHelper bc_set)
    : op_(std::move(op)), bc_set_(std::move(bc_set)) {}

void ImplicitEulerScheme::step(Array& a, Real t) {
    ORV_REQUIRE(dt_.has_value(), "the timestep is not set: call set_step before stepping");
    const Real dt = *dt_;
    // The slack admits rounding in the last step; t0 is then clamped to 0.
    ORV_REQUIRE(t - dt > -1e-8, "a step towards negative time given");

    if (x_.size() != a.size()) x_ = Array::with_size(a.size());
    {
        auto op_ref = op_->borrow_mut();
        FdmLinearOpComposite& op = **op_ref;
        const Real t0 = std::max(0.0, t - dt);
        op.set_time(t0, t);
        bc_set_.set_time(t0);
        bc_set_.apply_before_solving(op, a);
        ORV_REQUIRE(op.size() == 1,
                    "implicit Euler over an operator splitting into {} directions needs the iterative solvers, "
                    "which the backward solver does not have",
                    op.size());
        op.solve_splitting_into(0, a.data(), -dt, x_.data());
    }
    // The old values become scratch storage for the next step.
    std::swap(a, x_);
    bc_set_.apply_after_solving(a);
}

}  // namespace orvane
