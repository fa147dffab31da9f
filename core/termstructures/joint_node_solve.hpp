// JointNodeSolve: all the nodes of a bootstrapped curve solved together,
// every helper's quote error a residual of its own node, by Newton steps on
// a finite-difference Jacobian. The iterative bootstrap runs it where its
// passes reach their limit without settling: node by node is a Gauss-Seidel
// sweep, which need not contract where a helper depends on its neighbours'
// nodes as much as on its own (short sections of a convex-monotone curve),
// while Newton's method on the same equations does. Nodes where a shape
// floored at zero cannot keep its section's average make no curve, and no
// step is taken there. It only proposes nodes: the caller prices every
// helper on them and decides.
//
// The work is bounded by a count of pricings (joint_solve_pricing_bound),
// the buffers are sized once per solve, and no step allocates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/termstructures/bootstrap_helper.hpp"
#include "core/types.hpp"

namespace orvane {

namespace joint_node_solve_detail {
// Solves a x = b for x by Gaussian elimination with partial pivoting: `a` is
// n by n in rows and is overwritten, b becomes x. False, with a and b
// meaningless, when a pivot vanishes or the solution is not finite.
[[nodiscard]] bool solve_linear(std::span<Real> a, std::span<Real> b, std::size_t n) noexcept;
}  // namespace joint_node_solve_detail

// The Newton steps of a joint solve, and the step halvings each may try.
inline constexpr std::size_t JOINT_STEPS = 20;
inline constexpr std::size_t JOINT_HALVINGS = 8;

// The most helper pricings a joint solve over n nodes makes: its start, then
// per step a Jacobian (at most two evaluations a node) and the full step and
// its halvings, each evaluation pricing the n helpers, and a last evaluation
// to put its best nodes back.
[[nodiscard]] constexpr std::size_t joint_solve_pricing_bound(std::size_t n) noexcept {
    return (2 + JOINT_STEPS * (2 * n + JOINT_HALVINGS + 1)) * n;
}

// Nodes 1 to n of `curve`'s node store (its grid set, node values the start),
// `helper_at(j)` being node j's helper. Traits' store_node rules apply, and
// the interpolation is rebuilt over all n + 1 nodes at every evaluation.
template <class C, class HelperAt>
class JointNodeSolve {
public:
    using Traits = typename C::traits_type;
    using Shared = BootstrapHelperShared<typename C::helper_type>;

    JointNodeSolve(const C& curve, std::size_t n, const HelperAt& helper_at, Real accuracy)
        : curve_(curve), n_(n), helper_at_(helper_at), accuracy_(accuracy), x_(n), trial_(n), f_(n), f_trial_(n),
          step_(n), jacobian_(n * n) {}

    // Newton steps from the nodes in place, each taken, halved up to
    // JOINT_HALVINGS times, only where it lowers the largest quote error;
    // ends once a step moves no node by more than the accuracy, or no step
    // helps. Leaves the best nodes found in place and returns the number of
    // helper pricings made.
    std::size_t run() {
        {
            const auto store = curve_.node_store().borrow();
            for (std::size_t k = 0; k < n_; ++k) x_[k] = store->data[k + 1];
        }
        Real norm = evaluate(x_, f_);
        for (std::size_t s = 0; s < JOINT_STEPS && std::isfinite(norm) && norm > 0.0; ++s) {
            poll_interrupt();
            if (!newton_step()) break;
            const Real moved = take_step(norm);
            if (!(moved > accuracy_)) break;
        }
        (void)evaluate(x_, f_);  // the best nodes, in place
        return pricings_;
    }

private:
    // Writes `x` as nodes 1 to n, rebuilds, prices every helper into `f`:
    // the largest |error|, infinite where the nodes or a helper fail.
    Real evaluate(std::span<const Real> x, std::span<Real> f) {
        try {
            {
                auto store = curve_.node_store().borrow_mut();
                for (std::size_t k = 0; k < n_; ++k) Traits::store_node(store->data, k + 1, x[k]);
                store->rebuild(curve_.interpolator(), n_);
                // nodes whose floored shapes cannot keep their averages make no curve: no step goes there
                if (!store->keeps_section_averages()) return std::numeric_limits<Real>::infinity();
            }
            pricings_ += n_;
            Real norm = 0.0;
            for (std::size_t j = 0; j < n_; ++j) {
                f[j] = Shared::quote_error(helper_at_(j + 1));
                const Real e = std::fabs(f[j]);
                if (!(e <= norm)) norm = e;
            }
            return std::isfinite(norm) ? norm : std::numeric_limits<Real>::infinity();
        } catch (const CoreError&) {
            return std::numeric_limits<Real>::infinity();
        }
    }

    // The Newton step -J^-1 f at x_ into step_, J by forward differences
    // (backward where the forward node cannot be priced); false when J is
    // singular or cannot be formed.
    bool newton_step() {
        const Real h = sensitivity_step(accuracy_);
        for (std::size_t k = 0; k < n_; ++k) {
            poll_interrupt();
            std::copy(x_.begin(), x_.end(), trial_.begin());
            Real move = h;
            trial_[k] = x_[k] + move;
            if (!std::isfinite(evaluate(trial_, f_trial_))) {
                move = -h;
                trial_[k] = x_[k] + move;
                if (!std::isfinite(evaluate(trial_, f_trial_))) return false;
            }
            for (std::size_t j = 0; j < n_; ++j) jacobian_[j * n_ + k] = (f_trial_[j] - f_[j]) / move;
        }
        for (std::size_t j = 0; j < n_; ++j) step_[j] = -f_[j];
        return joint_node_solve_detail::solve_linear(jacobian_, step_, n_);
    }

    // Takes step_ from x_, halved until the largest error falls below
    // `norm`; updates x_, f_ and norm, and returns the largest node move
    // (0 when no trial helped).
    Real take_step(Real& norm) {
        Real scale = 1.0;
        for (std::size_t k = 0; k <= JOINT_HALVINGS; ++k, scale *= 0.5) {
            Real moved = 0.0;
            for (std::size_t i = 0; i < n_; ++i) {
                trial_[i] = x_[i] + scale * step_[i];
                moved = std::fmax(moved, std::fabs(trial_[i] - x_[i]));
            }
            const Real trial_norm = evaluate(trial_, f_trial_);
            if (trial_norm < norm) {
                std::swap(x_, trial_);
                std::swap(f_, f_trial_);
                norm = trial_norm;
                return moved;
            }
        }
        return 0.0;
    }

    const C& curve_;
    std::size_t n_;
    const HelperAt& helper_at_;
    Real accuracy_;
    std::vector<Real> x_, trial_, f_, f_trial_, step_, jacobian_;
    std::size_t pricings_ = 0;
};

}  // namespace orvane
