// GeneralizedBlackScholesProcess: the lognormal process of an equity or index
// underlying, dS / S = (r(t) - q(t)) dt + sigma(t, S) dW, on a live spot
// quote, a risk-free and a dividend-yield curve and a Black volatility
// surface, all read through handles at every call.
//
// The local volatility sigma(t, S) is derived from the Black volatility only
// for the two strike-independent shapes, a constant Black volatility and a
// Black variance curve (recognised by exact run-time type); every other
// surface is refused when a local volatility is needed. The derived structure
// is the only cached state: any notification of an input marks it stale, and
// the next call derives it again. For those two shapes the moments and the
// step are exact; with an external local volatility the step is an Euler step
// in log space.
#pragma once

#include <memory>
#include <optional>

#include "core/patterns/cell.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "core/termstructures/volatility/local_vol_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class GeneralizedBlackScholesProcess final : public StochasticProcess1D {
public:
    // assemble without an external local volatility. Note the order: the
    // dividend curve comes before the risk-free curve.
    [[nodiscard]] static std::shared_ptr<GeneralizedBlackScholesProcess> make(
        Handle<Quote> x0, Handle<YieldTermStructure> dividend_yield, Handle<YieldTermStructure> risk_free_rate,
        Handle<BlackVolTermStructure> black_volatility);
    // "risk-free and dividend curves must share settings" when the two curves
    // move on two Settings objects. Registers with the spot, the risk-free
    // curve, the dividend curve, the Black volatility and the external local
    // volatility (when given), in that order. Validates nothing else: an empty
    // handle or a bad value fails the first operation that needs it.
    [[nodiscard]] static std::shared_ptr<GeneralizedBlackScholesProcess> assemble(
        Handle<Quote> x0, Handle<YieldTermStructure> dividend_yield, Handle<YieldTermStructure> risk_free_rate,
        Handle<BlackVolTermStructure> black_volatility,
        std::optional<Handle<LocalVolTermStructure>> local_volatility);

    GeneralizedBlackScholesProcess(Handle<Quote> x0, Handle<YieldTermStructure> dividend_yield,
                                   Handle<YieldTermStructure> risk_free_rate,
                                   Handle<BlackVolTermStructure> black_volatility,
                                   std::optional<Handle<LocalVolTermStructure>> local_volatility);

    [[nodiscard]] const Observable& observable() const override { return *observable_; }

    // The spot quote's current value.
    [[nodiscard]] Real x0() const override;
    // r - q - sigma^2 / 2 with r and q the continuous forwards over [t, t + 1e-4].
    [[nodiscard]] Real drift(Real t, Real x) const override;
    // The local volatility at (t, x), extrapolating.
    [[nodiscard]] Real diffusion(Real t, Real x) const override;
    // x0 exp((r - q) dt) for the strike-independent shapes; "not implemented"
    // otherwise.
    [[nodiscard]] Real expectation(Real t0, Real x0, Real dt) const override;
    [[nodiscard]] Real std_deviation(Real t0, Real x0, Real dt) const override;
    // The Black variance accrued over [t0, t0 + dt] for the strike-independent
    // shapes, dt sigma(t0, x0)^2 otherwise.
    [[nodiscard]] Real variance(Real t0, Real x0, Real dt) const override;
    // The exact lognormal step for the strike-independent shapes, an Euler
    // step in log space otherwise.
    [[nodiscard]] Real evolve(Real t0, Real x0, Real dt, Real dw) const override;
    // x0 exp(dx): increments are in log space.
    [[nodiscard]] Real apply(Real x0, Real dx) const noexcept override;
    // The risk-free curve's time from its reference date.
    [[nodiscard]] Real time(Date date) const override;
    // For the strike-independent shapes, each step's standard deviation and
    // drift over the grid, computed once; an external local volatility keeps
    // its Euler steps with only the forward drift and sqrt(dt) tabulated, the
    // local volatility read per step.
    [[nodiscard]] std::unique_ptr<GridEvolver> grid_evolver(std::span<const Real> times,
                                                            std::span<const Real> dt) const override;

    // The external local volatility when given; otherwise the structure
    // derived from the current inputs (derived again after any change).
    [[nodiscard]] Handle<LocalVolTermStructure> local_volatility() const;

    [[nodiscard]] Handle<Quote> state_variable() const { return state_variable_; }
    [[nodiscard]] Handle<YieldTermStructure> risk_free_rate() const { return risk_free_rate_; }
    [[nodiscard]] Handle<YieldTermStructure> dividend_yield() const { return dividend_yield_; }
    [[nodiscard]] Handle<BlackVolTermStructure> black_volatility() const { return black_volatility_; }

private:
    friend class BlackScholesGridEvolver;

    // Derives the local volatility unless it is external or up to date, and
    // answers whether the Black volatility is strike-independent.
    [[nodiscard]] bool strike_independent() const;
    void derive_local_volatility() const;
    [[nodiscard]] Real local_vol_at(Real t, Real x) const;
    [[nodiscard]] Real accrued_black_variance(Real t0, Real dt) const;

    Handle<Quote> state_variable_;
    Handle<YieldTermStructure> risk_free_rate_;
    Handle<YieldTermStructure> dividend_yield_;
    Handle<BlackVolTermStructure> black_volatility_;
    RelinkableHandle<LocalVolTermStructure> local_volatility_;
    // True while local_volatility_ holds the structure derived from the
    // current inputs; the forwarder's reset clears it.
    std::shared_ptr<Cell<bool>> updated_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    std::optional<Handle<LocalVolTermStructure>> external_local_volatility_;
    // The shape found by the last derivation.
    mutable bool is_strike_independent_ = false;
};

}  // namespace orvane
