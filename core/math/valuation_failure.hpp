// ValuationFailure: what a search over a pricer (an implied rate, volatility,
// yield or spread) reports when a valuation fails: the pricer's own reason
// and the trial value it failed at,
//     "valuation at {trial} {x} failed: {reason}",
// rather than the solver's "function value must be finite, got f(x) = NaN".
//
// The objective keeps the pricer's error here and hands the solver NaN; the
// solver frame, before it reports a non-finite value at x, calls the
// objective's explain_nonfinite(x), which raises the kept failure when it
// was at x. A NaN the pricer returned itself, without an error, keeps the
// solver's message. ValuationObjective does all of this for a callable that
// throws CoreError; an objective with bookkeeping of its own calls keep()
// and forwards explain_nonfinite itself.
//
// Nothing is allocated until a valuation fails.
#pragma once

#include <limits>
#include <string>

#include "core/error.hpp"
#include "core/math/solver_1d.hpp"
#include "core/types.hpp"

namespace orvane {

class ValuationFailure {
public:
    // `trial`: a string constant naming what the search varies, as messages
    // read it ("hazard rate", "volatility"). `search`: where the search is
    // set up, ORV_HERE, which locates the error so that it names which
    // search failed.
    ValuationFailure(const char* trial, SourcePlace search) noexcept : trial_(trial), search_(search) {}

    // Keeps e as the failure at x, replacing an earlier one; returns NaN for
    // the objective to hand the solver.
    Real keep(Real x, const CoreError& e);

    // f(x), with a CoreError of f kept as the failure at x and read as NaN.
    template <class F>
    Real value(F& f, Real x) {
        try {
            return static_cast<Real>(f(x));
        } catch (const CoreError& e) {
            return keep(x, e);
        }
    }

    [[nodiscard]] bool failed() const noexcept { return failed_; }
    // Whether the failure kept is the one at x.
    [[nodiscard]] bool failed_at(Real x) const noexcept { return failed_ && x == x_; }
    // The pricer's message of the failure kept (empty when none).
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

    // The failure kept as an error, "valuation at {trial} {x} failed: {reason}",
    // located at the search.
    [[nodiscard]] CoreError error() const;
    // Throws error() when the failure kept is the one at x.
    void explain(Real x) const {
        if (failed_at(x)) [[unlikely]]
            raise();
    }
    [[noreturn]] void raise() const;

private:
    const char* trial_;
    SourcePlace search_;
    bool failed_ = false;
    Real x_ = std::numeric_limits<Real>::quiet_NaN();
    std::string reason_;
};

// The objective of a search over a pricer: f's value (and derivative, for
// the derivative solvers) at a trial x, a CoreError of f kept in `failure`
// as the failure at x and handed to the solver as NaN, which the frame then
// reports through `failure`. F is a callable, or an object with value(x)
// (and derivative(x)).
template <class F>
class ValuationObjective {
public:
    ValuationObjective(F& f, ValuationFailure& failure) noexcept : f_(f), failure_(failure) {}

    Real value(Real x) {
        try {
            return solver1d_detail::raw_value(f_, x);
        } catch (const CoreError& e) {
            return failure_.keep(x, e);
        }
    }

    Real derivative(Real x)
        requires requires(F& f) { static_cast<Real>(f.derivative(x)); }
    {
        try {
            return static_cast<Real>(f_.derivative(x));
        } catch (const CoreError& e) {
            return failure_.keep(x, e);
        }
    }

    void explain_nonfinite(Real x) const { failure_.explain(x); }

private:
    F& f_;
    ValuationFailure& failure_;
};

template <class F>
ValuationObjective(F&, ValuationFailure&) -> ValuationObjective<F>;

}  // namespace orvane
