// Safeguarded Newton whose derivative is the difference quotient of the last
// two iterates: needs values only.
#pragma once

#include <cmath>
#include <cstddef>

#include "core/math/comparison.hpp"
#include "core/math/solver_1d.hpp"
#include "core/math/solvers1d/newton_safe.hpp"

namespace orvane {

namespace finitedifferencenewtonsafe_detail {
[[noreturn]] void fail_max_evaluations(std::size_t max_evaluations);
}

// The returned root is not evaluated: a caller whose objective has side
// effects sets its state from the returned root itself.
class FiniteDifferenceNewtonSafe : public Solver1D<FiniteDifferenceNewtonSafe> {
public:
    explicit FiniteDifferenceNewtonSafe(std::size_t max_evaluations)
        : Solver1D<FiniteDifferenceNewtonSafe>(max_evaluations) {}

    template <class F>
    Real run(F& f, const BracketRecord& bracket, Real accuracy) const;
};

template <class F>
Real FiniteDifferenceNewtonSafe::run(F& f, const BracketRecord& bracket, Real accuracy) const {
    // an iterate repeated by bisection within this multiple of epsilon gives no difference quotient
    constexpr unsigned repeat_multiple = 2500;
    const std::size_t max_evals = max_evaluations();
    std::size_t evaluations = bracket.evaluations;

    Real xl, xh;
    if (bracket.f_min < 0.0) {
        xl = bracket.x_min;
        xh = bracket.x_max;
    } else {
        xh = bracket.x_min;
        xl = bracket.x_max;
    }

    Real root = bracket.guess;
    Real f_root = checked_value(f, root);
    ++evaluations;
    // initial derivative from the nearer end, the left one on a tie
    Real df;
    if (bracket.x_max - root < root - bracket.x_min)
        df = (bracket.f_max - f_root) / (bracket.x_max - root);
    else
        df = (bracket.f_min - f_root) / (bracket.x_min - root);
    if (evaluations > max_evals) finitedifferencenewtonsafe_detail::fail_max_evaluations(max_evals);

    Real dx = bracket.x_max - bracket.x_min;
    for (;;) {
        Real root_old = root;
        Real f_old = f_root;
        if (newtonsafe_detail::newton_step_acceptable(root, f_root, df, xl, xh, dx)) {
            dx = f_root / df;
            root = root - dx;
        } else {
            dx = (xh - xl) * 0.5;
            root = xl + dx;
            if (close(root, root_old, repeat_multiple)) {
                root_old = xh;
                f_old = checked_value(f, xh);
            }
        }
        if (std::fabs(dx) < accuracy) return root;
        f_root = checked_value(f, root);
        ++evaluations;
        df = (f_old - f_root) / (root_old - root);
        if (f_root < 0.0)
            xl = root;
        else
            xh = root;
        if (evaluations > max_evals) finitedifferencenewtonsafe_detail::fail_max_evaluations(max_evals);
    }
}

}  // namespace orvane
