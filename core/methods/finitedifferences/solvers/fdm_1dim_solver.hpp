// Fdm1DimSolver: rolls the cell-averaged payoff of a one-dimensional problem
// back from maturity to 0 (once, on the first query) and answers value,
// derivatives and theta at any grid coordinate through a monotone natural
// cubic spline.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/math/array.hpp"
#include "core/math/interpolations/cubic_interpolation.hpp"
#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"
#include "core/methods/finitedifferences/schemes/fdm_scheme_desc.hpp"
#include "core/methods/finitedifferences/solvers/fdm_solver_desc.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_snapshot_condition.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_step_condition_composite.hpp"
#include "core/patterns/cell.hpp"
#include "core/types.hpp"

namespace orvane {

class Fdm1DimSolver {
public:
    // The theta snapshot is taken at 0.99 * min(u, 1/365), u the first
    // stopping time of the description's condition that is not negative (the
    // maturity when there is none): exercise dates already past never stop
    // the rollback, so they cannot place the snapshot.
    Fdm1DimSolver(FdmSolverDesc description, FdmSchemeDesc scheme_desc, std::shared_ptr<FdmLinearOpCell> op);

    // The rolled-back value, first and second derivative at grid coordinate
    // x. CoreErrors: "one-dimensional solver requires a one-dimensional
    // grid", "query coordinate must be finite", the rollback's and the
    // spline's (a coordinate outside the grid).
    [[nodiscard]] Real interpolate_at(Real x) const;
    [[nodiscard]] Real derivative_x(Real x) const;
    [[nodiscard]] Real derivative_xx(Real x) const;
    // (value at the snapshot time - value now) / snapshot time; absent when
    // the snapshot time is 0 (exercise at the valuation time).
    [[nodiscard]] std::optional<Real> theta_at(Real x) const;

    [[nodiscard]] Real theta_time() const noexcept { return theta_time_; }
    [[nodiscard]] const std::shared_ptr<const FdmStepConditionComposite>& conditions() const noexcept {
        return conditions_;
    }

private:
    void validate(Real x) const;
    // Rolls back and builds the spline, unless done.
    void calculate() const;
    template <class F>
    Real on_spline(Real x, F f) const;

    FdmSolverDesc description_;
    FdmSchemeDesc scheme_desc_;
    std::shared_ptr<FdmLinearOpCell> op_;
    Real theta_time_;
    std::shared_ptr<const FdmSnapshotCondition> snapshot_;
    std::shared_ptr<const FdmStepConditionComposite> conditions_;
    std::vector<Real> x_;
    std::vector<Real> initial_values_;
    mutable Cell<std::optional<CubicInterpolation>> spline_{std::nullopt};
};

}  // namespace orvane
