/*
 * Assembles the log-spot Black-Scholes operator as a single three-band matrix along one direction
 * of the grid. The derivative matrices are built once in the constructor; set_time combines them
 * with the rates and variance of a step into map_t_, which the apply and solve methods then use.
 * So set_time has to run before the first of those calls and again whenever the step changes.
 */
#include "core/methods/finitedifferences/operators/fdm_black_scholes_op.hpp"

#include <algorithm>
#include <utility>

#include "core/time/compounding.hpp"
#include "core/time/frequency.hpp"

namespace orvane {

// The derivative operators read the member mesher_, not the parameter it was moved from, so
// mesher_ must stay declared ahead of them.
FdmBlackScholesOp::FdmBlackScholesOp(std::shared_ptr<const FdmMesher> mesher,
                                     const GeneralizedBlackScholesProcess& process, std::size_t direction,
                                     Real strike)
    : r_ts_(process.risk_free_rate().current_link()),
      q_ts_(process.dividend_yield().current_link()),
      vol_ts_(process.black_volatility().current_link()),
      mesher_(std::move(mesher)),
      dx_map_(first_derivative_op(direction, mesher_)),
      dxx_map_(second_derivative_op(direction, mesher_)),
      map_t_(direction, mesher_),
      strike_(strike),
      direction_(direction) {}

void FdmBlackScholesOp::set_time(Real t1, Real t2) {
    // All curve and volatility reads come before map_t_ is touched, so an error in one of them
    // cannot leave it half updated.
    const Real r = r_ts_->forward_rate(t1, t2, Compounding::Continuous, Frequency::Annual, false).rate();
    const Real q = q_ts_->forward_rate(t1, t2, Compounding::Continuous, Frequency::Annual, false).rate();
    // Variance per unit time, so t1 and t2 must differ. A forward variance of 0.01 over 0.25 gives
    // v = 0.04 and h = 0.02; with r = 0.05 and q = 0.02 the drift is 0.01.
    const Real v = vol_ts_->black_forward_variance(t1, t2, strike_, false) / (t2 - t1);
    const Real h = v * 0.5;

    // (v/2) d2/dx2 + (r - q - v/2) d/dx - r, band by band
    const Real drift = r - q - h;
    const Real discount = -r;
    map_t_.scaled_axpyb(drift, dx_map_, dxx_map_, h, discount);
}

void FdmBlackScholesOp::apply_into(std::span<const Real> r, std::span<Real> out) const { map_t_.apply_into(r, out); }

void FdmBlackScholesOp::apply_mixed_into(std::span<const Real> /*r*/, std::span<Real> out) const {
    std::fill(out.begin(), out.end(), 0.0);
}

void FdmBlackScholesOp::apply_direction_into(std::size_t direction, std::span<const Real> r,
                                             std::span<Real> out) const {
    if (direction == direction_)
        map_t_.apply_into(r, out);
    else
        std::fill(out.begin(), out.end(), 0.0);
}

void FdmBlackScholesOp::solve_splitting_into(std::size_t direction, std::span<const Real> r, Real s,
                                             std::span<Real> x) const {
    // Along another direction the operator is zero, so the system reduces to x = r. The copy is
    // skipped when x and r share a buffer.
    if (direction == direction_) {
        map_t_.solve_splitting_into(r, s, 1.0, x);
    } else if (x.data() != r.data()) {
        std::copy(r.begin(), r.end(), x.begin());
    }
}

// With a single direction, the splitting solve already covers the whole operator.
void FdmBlackScholesOp::preconditioner_into(std::span<const Real> r, Real s, std::span<Real> x) const {
    map_t_.solve_splitting_into(r, s, 1.0, x);
}

}  // namespace orvane
