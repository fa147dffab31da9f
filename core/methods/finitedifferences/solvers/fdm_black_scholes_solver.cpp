/*
 * Answers value, delta, gamma and theta queries at a spot level from a solver whose grid
 * coordinate is the logarithm of spot. A query checks the spot, then asks solver(), which returns
 * the cached result or builds the operator and a new solver. The stale flag is shared with the
 * registered invalidator, so a notification only marks the cache and the next query pays for the
 * rebuild.
 */
#include "core/methods/finitedifferences/solvers/fdm_black_scholes_solver.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "core/methods/finitedifferences/operators/fdm_black_scholes_op.hpp"

namespace orvane {

FdmBlackScholesSolver::FdmBlackScholesSolver(std::shared_ptr<const GeneralizedBlackScholesProcess> process,
                                             FdmSolverDesc description, FdmSchemeDesc scheme_desc, Real strike)
    : process_(std::move(process)),
      strike_(strike),
      description_(std::move(description)),
      scheme_desc_(scheme_desc),
      stale_(std::make_shared<Cell<bool>>(true)),
      invalidator_(make_shared_cell<SolverInvalidator>(stale_)) {
    process_->observable().register_observer(invalidator_);
}

std::shared_ptr<const Fdm1DimSolver> FdmBlackScholesSolver::solver() const {
    {
        // The flag is cleared and the old solver dropped before anything is built. If the build
        // throws, solver_ is still null, so the next query tries again although the flag is
        // already false.
        auto stale = stale_->borrow_mut();
        if (*stale) {
            *stale = false;
            *solver_.borrow_mut() = nullptr;
        }
    }
    if (auto cached = *solver_.borrow()) return cached;
    auto op = make_op_cell(std::make_unique<FdmBlackScholesOp>(description_.mesher, *process_, 0, strike_));
    auto built = std::make_shared<const Fdm1DimSolver>(description_, scheme_desc_, std::move(op));
    *solver_.borrow_mut() = built;
    return built;
}

Real FdmBlackScholesSolver::value_at(Real s) const {
    ORV_REQUIRE(s > 0.0 && std::isfinite(s), "spot must be positive and finite");
    return solver()->interpolate_at(std::log(s));
}

Real FdmBlackScholesSolver::delta_at(Real s) const {
    ORV_REQUIRE(s > 0.0 && std::isfinite(s), "spot must be positive and finite");
    // Chain rule for y = ln s: dV/ds = V_y / s.
    return solver()->derivative_x(std::log(s)) / s;
}

Real FdmBlackScholesSolver::gamma_at(Real s) const {
    ORV_REQUIRE(s > 0.0 && std::isfinite(s), "spot must be positive and finite");
    const auto solver_now = solver();
    const Real y = std::log(s);
    // Differentiating V_y / s once more gives (V_yy - V_y) / s². For V = s = e^y both derivatives
    // equal s, so gamma is 0, as it must be for a linear value.
    return (solver_now->derivative_xx(y) - solver_now->derivative_x(y)) / (s * s);
}

std::optional<Real> FdmBlackScholesSolver::theta_at(Real s) const {
    ORV_REQUIRE(s > 0.0 && std::isfinite(s), "spot must be positive and finite");
    return solver()->theta_at(std::log(s));
}

}  // namespace orvane
