// FdmBlackScholesSolver: the one-dimensional solver behind a Black-Scholes
// process, on a log-spot grid. Value, delta, gamma and theta at a spot level;
// the operator and the rollback are rebuilt lazily after the process has
// notified a change.
#pragma once

#include <memory>
#include <optional>

#include "core/methods/finitedifferences/schemes/fdm_scheme_desc.hpp"
#include "core/methods/finitedifferences/solvers/fdm_1dim_solver.hpp"
#include "core/methods/finitedifferences/solvers/fdm_solver_desc.hpp"
#include "core/methods/finitedifferences/solvers/solver_invalidator.hpp"
#include "core/patterns/cell.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/types.hpp"

namespace orvane {

class FdmBlackScholesSolver {
public:
    // Registers with the process; the first query calculates.
    FdmBlackScholesSolver(std::shared_ptr<const GeneralizedBlackScholesProcess> process, FdmSolverDesc description,
                          FdmSchemeDesc scheme_desc, Real strike);
    FdmBlackScholesSolver(const FdmBlackScholesSolver&) = delete;
    FdmBlackScholesSolver& operator=(const FdmBlackScholesSolver&) = delete;

    // Each requires s positive and finite (CoreError "spot must be positive
    // and finite") before any calculation; errors of the operator, the
    // rollback and the spline are passed on, and nothing is cached then.
    [[nodiscard]] Real value_at(Real s) const;
    [[nodiscard]] Real delta_at(Real s) const;
    [[nodiscard]] Real gamma_at(Real s) const;
    // Absent when the option may be exercised at the valuation time.
    [[nodiscard]] std::optional<Real> theta_at(Real s) const;

private:
    // The current solver, rebuilt when the process has notified.
    [[nodiscard]] std::shared_ptr<const Fdm1DimSolver> solver() const;

    std::shared_ptr<const GeneralizedBlackScholesProcess> process_;
    Real strike_;
    FdmSolverDesc description_;
    FdmSchemeDesc scheme_desc_;
    std::shared_ptr<Cell<bool>> stale_;
    std::shared_ptr<Cell<SolverInvalidator>> invalidator_;
    mutable Cell<std::shared_ptr<const Fdm1DimSolver>> solver_{nullptr};
};

}  // namespace orvane
