// FdmBlackScholesOp: the Black-Scholes operator in log-spot,
//   L = (r - q - v/2) d/dx + (v/2) d2/dx2 - r,
// with r, q the continuous forward rates and v the Black forward variance
// rate at the strike over each time step. Rebuilt in place by set_time.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "core/methods/finitedifferences/meshers/fdm_mesher.hpp"
#include "core/methods/finitedifferences/operators/fdm_linear_op.hpp"
#include "core/methods/finitedifferences/operators/triple_band_linear_op.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class FdmBlackScholesOp final : public FdmLinearOpComposite {
public:
    // Takes the current risk-free, dividend and Black volatility structures of
    // the process, in that order (an empty handle fails with its CoreError).
    // direction must be a direction of the mesher (fatal otherwise).
    FdmBlackScholesOp(std::shared_ptr<const FdmMesher> mesher, const GeneralizedBlackScholesProcess& process,
                      std::size_t direction, Real strike);

    [[nodiscard]] std::size_t size() const override { return 1; }
    // Errors of the three structures leave the operator as it was.
    void set_time(Real t1, Real t2) override;
    void apply_into(std::span<const Real> r, std::span<Real> out) const override;
    // Zeros: the operator has no mixed part.
    void apply_mixed_into(std::span<const Real> r, std::span<Real> out) const override;
    // The operator along its own direction, zeros along any other.
    void apply_direction_into(std::size_t direction, std::span<const Real> r, std::span<Real> out) const override;
    // Solves along its own direction; along any other x = r.
    void solve_splitting_into(std::size_t direction, std::span<const Real> r, Real s,
                              std::span<Real> x) const override;
    void preconditioner_into(std::span<const Real> r, Real s, std::span<Real> x) const override;
    // True: one direction and no mixed part.
    [[nodiscard]] bool applies_one_direction() const noexcept override { return true; }

    // The operator of the current step.
    [[nodiscard]] const TripleBandLinearOp& map() const noexcept { return map_t_; }

private:
    // declared first: the structures are taken before anything is built
    std::shared_ptr<YieldTermStructure> r_ts_;
    std::shared_ptr<YieldTermStructure> q_ts_;
    std::shared_ptr<BlackVolTermStructure> vol_ts_;
    std::shared_ptr<const FdmMesher> mesher_;
    TripleBandLinearOp dx_map_;
    TripleBandLinearOp dxx_map_;
    TripleBandLinearOp map_t_;
    Real strike_;
    std::size_t direction_;
};

}  // namespace orvane
