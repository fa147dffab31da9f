// Brent's method: inverse quadratic interpolation, secant steps and bisection
// on a bracket holding a sign change (Brent, "Algorithms for Minimization
// without Derivatives", 1973, ch. 4).
#pragma once

#include <cmath>
#include <cstddef>

#include "core/math/comparison.hpp"
#include "core/math/solver_1d.hpp"

namespace orvane {

namespace brent_detail {
[[noreturn]] void fail_max_evaluations(std::size_t max_evaluations);
}

class Brent : public Solver1D<Brent> {
public:
    explicit Brent(std::size_t max_evaluations) : Solver1D<Brent>(max_evaluations) {}

    // The iteration on a bracket record; reached through solve / solve_bracketed.
    template <class F>
    Real run(F& f, const BracketRecord& bracket, Real accuracy) const;
};

template <class F>
Real Brent::run(F& f, const BracketRecord& bracket, Real accuracy) const {
    constexpr Real two_eps = 4.440892098500626e-16;  // 2^-51
    const std::size_t max_evals = max_evaluations();
    std::size_t evaluations = bracket.evaluations;

    Real root = bracket.guess;
    Real f_root = checked_value(f, root);
    // The count continues from the bracketing step. After bracket_given (2 evaluations) and a
    // limit of 3, this one still passes and the next one in the loop fails.
    if (++evaluations > max_evals) brent_detail::fail_max_evaluations(max_evals);

    Real x_min = bracket.x_min, f_min = bracket.f_min;
    Real x_max = bracket.x_max, f_max = bracket.f_max;
    // both ends take the point on the far side of the root
    if (f_root * f_min < 0.0) {
        x_max = x_min;
        f_max = f_min;
    } else {
        x_min = x_max;
        f_min = f_max;
    }
    // d is the latest step and e the one before it; both start as the distance from the far end.
    Real d = root - x_max;
    Real e = d;

    for (;;) {
        // x_min holds the previous iterate here. If root and x_max have the same sign, the
        // previous iterate has the opposite one and becomes x_max, so root and x_max enclose the
        // sign change again.
        if ((f_root > 0.0 && f_max > 0.0) || (f_root < 0.0 && f_max < 0.0)) {
            x_max = x_min;
            f_max = f_min;
            d = root - x_min;
            e = d;
        }
        // Keeps the smaller |f| at root. Afterwards x_min equals x_max, so an interpolation in
        // this pass is a secant step.
        if (std::fabs(f_max) < std::fabs(f_root)) {
            x_min = root;
            root = x_max;
            x_max = x_min;
            f_min = f_root;
            f_root = f_max;
            f_max = f_min;
        }
        const Real tol = two_eps * std::fabs(root) + 0.5 * accuracy;
        const Real x_mid = (x_max - root) * 0.5;

        // x_mid is half the signed distance to x_max, so the bracket is at most 2 * tol wide here.
        // The swap can make root older than the last point evaluated, hence the repeated
        // evaluation, which is not counted.
        if (std::fabs(x_mid) <= tol || close(f_root, 0.0)) {
            // leave the objective at the returned root
            (void)checked_value(f, root);
            return root;
        }

        // Interpolate only if the step before last was at least tol and the last one reduced |f|;
        // this also keeps f_min nonzero for the division.
        if (std::fabs(e) >= tol && std::fabs(f_min) > std::fabs(f_root)) {
            const Real s = f_root / f_min;
            Real p, q;
            // With two distinct points this is the secant step. For root 1, f_root 1, x_min =
            // x_max = 3 and f_min -3: s = -1/3, p = -2/3, q = 4/3, so d = 0.5 and the next root is
            // 1.5.
            if (close(x_min, x_max)) {
                p = 2.0 * x_mid * s;
                q = 1.0 - s;
            } else {
                q = f_min / f_max;
                const Real r = f_root / f_max;
                p = s * (2.0 * x_mid * q * (q - r) - (root - x_min) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            const Real min1 = 3.0 * x_mid * q - std::fabs(tol * q);
            const Real min2 = std::fabs(e * q);
            // Accept the step only if it goes towards x_max by less than three quarters of the
            // distance and is shorter than half of e; otherwise bisect.
            if (2.0 * p < (min1 < min2 ? min1 : min2)) {
                e = d;
                d = p / q;
            } else {
                d = x_mid;
                e = d;
            }
        } else {
            d = x_mid;
            e = d;
        }

        x_min = root;
        f_min = f_root;
        // Moves at least tol towards x_max, so the next evaluation is at a distinct point.
        if (std::fabs(d) > tol)
            root = root + d;
        else
            root = root + (x_mid >= 0.0 ? tol : -tol);
        f_root = checked_value(f, root);
        if (++evaluations > max_evals) brent_detail::fail_max_evaluations(max_evals);
    }
}

}  // namespace orvane
