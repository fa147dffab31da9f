/*
 * Prices a one-dimensional problem on a grid. Construction samples the payoff and places a
 * snapshot just after time 0; the first query runs the backward solver and caches a spline of the
 * result, which later queries reuse. The same rollback fills the snapshot, so theta depends on a
 * value query having run first.
 */
#include "core/methods/finitedifferences/solvers/fdm_1dim_solver.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/methods/finitedifferences/solvers/fdm_backward_solver.hpp"

namespace orvane {

namespace fdm_1dim_solver_detail {

constexpr Real ONE_DAY = 1.0 / 365.0;

// Natural spline with the Hyman filter: the rolled-back values keep the
// monotonicity of the payoff between nodes.
CubicSettings spline_settings() {
    // Zero second derivatives at both ends make the spline natural; the monotonic flag turns on
    // the filter.
    CubicSettings settings;
    settings.approximation = CubicDerivativeApprox::Spline;
    settings.left_condition = CubicBoundaryCondition::SecondDerivative;
    settings.right_condition = CubicBoundaryCondition::SecondDerivative;
    settings.left_value = 0.0;
    settings.right_value = 0.0;
    settings.monotonic = true;
    return settings;
}

// The first stopping time that is not negative; a past one is never reached
// by a rollback that ends at 0.
std::optional<Real> first_reachable(std::span<const Real> stopping_times) {
    // Takes the first match in list order, so the times must ascend for it to be the earliest:
    // {-0.2, 0.5, 1} gives 0.5.
    const auto it = std::find_if(stopping_times.begin(), stopping_times.end(), [](Real t) { return t >= 0.0; });
    if (it == stopping_times.end()) return std::nullopt;
    return *it;
}

}  // namespace fdm_1dim_solver_detail

Fdm1DimSolver::Fdm1DimSolver(FdmSolverDesc description, FdmSchemeDesc scheme_desc,
                             std::shared_ptr<FdmLinearOpCell> op)
    : description_(std::move(description)), scheme_desc_(scheme_desc), op_(std::move(op)) {
    using fdm_1dim_solver_detail::ONE_DAY;
    const Real u = fdm_1dim_solver_detail::first_reachable(description_.condition->stopping_times())
                       .value_or(description_.maturity);
    // The factor 0.99 puts the snapshot strictly before the first stopping time when that time is
    // positive. With no stopping time and maturity 1, it is 0.99/365, about 0.0027.
    theta_time_ = 0.99 * std::fmin(u, ONE_DAY);
    snapshot_ = std::make_shared<const FdmSnapshotCondition>(theta_time_);
    conditions_ = FdmStepConditionComposite::join_conditions(snapshot_, description_.condition);

    const FdmLinearOpLayout& layout = *description_.mesher->layout();
    x_.resize(layout.size());
    initial_values_.resize(layout.size());
    InterruptPoller poller(1u << 14);
    for (const auto& item : layout.iter()) {
        poller.tick();
        initial_values_[item.index()] = description_.calculator->avg_inner_value(item, description_.maturity);
        // Only direction 0 supplies coordinates; the grid's dimension is checked at each query,
        // not here.
        x_[item.index()] = description_.mesher->location(item, 0);
    }
}

void Fdm1DimSolver::validate(Real x) const {
    ORV_REQUIRE(description_.mesher->layout()->dims().size() == 1,
                "one-dimensional solver requires a one-dimensional grid");
    ORV_REQUIRE(std::isfinite(x), "query coordinate must be finite");
}

// The spline is stored only after everything succeeded, so a failed or interrupted rollback leaves
// the cache empty and the next query starts over.
void Fdm1DimSolver::calculate() const {
    if (spline_.borrow()->has_value()) return;
    // The rollback overwrites its array, so it works on a copy and the payoff stays intact for a
    // retry.
    Array rhs{std::vector<Real>(initial_values_)};
    const FdmBackwardSolver solver(op_, description_.boundary_conditions, conditions_, scheme_desc_);
    solver.rollback(rhs, description_.time_steps, description_.damping_steps, description_.maturity, 0.0);
    poll_interrupt();  // a spline over a large grid takes a while of its own
    auto spline = CubicInterpolation::build(x_, rhs.values(), fdm_1dim_solver_detail::spline_settings());
    *spline_.borrow_mut() = std::move(spline);
}

template <class F>
Real Fdm1DimSolver::on_spline(Real x, F f) const {
    // Validation comes first so that a bad query fails before the costly rollback.
    validate(x);
    calculate();
    const auto spline = spline_.borrow();
    return f(**spline, x);
}

Real Fdm1DimSolver::interpolate_at(Real x) const {
    return on_spline(x, [](const CubicInterpolation& s, Real q) { return s.value(q); });
}

Real Fdm1DimSolver::derivative_x(Real x) const {
    return on_spline(x, [](const CubicInterpolation& s, Real q) { return s.derivative(q); });
}

Real Fdm1DimSolver::derivative_xx(Real x) const {
    return on_spline(x, [](const CubicInterpolation& s, Real q) { return s.second_derivative(q); });
}

std::optional<Real> Fdm1DimSolver::theta_at(Real x) const {
    validate(x);
    const auto first = fdm_1dim_solver_detail::first_reachable(conditions_->stopping_times());
    // Returns before any rollback, as the division by theta_time_ below needs a nonzero time.
    if (first && *first == 0.0) return std::nullopt;

    // Must come before the snapshot is read, because this call triggers the rollback that fills
    // it.
    const Real v = interpolate_at(x);
    poll_interrupt();
    const auto snapshot = CubicInterpolation::build(x_, snapshot_->values().values(),
                                                    fdm_1dim_solver_detail::spline_settings());
    const Real w = snapshot.value(x);
    // With w = 9.99, v = 10 and a snapshot time of 0.0027, theta is about -3.7 per unit of time.
    return (w - v) / theta_time_;
}

}  // namespace orvane
