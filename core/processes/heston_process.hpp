// HestonProcess: the square-root stochastic-volatility process
//     dS = (r - q) S dt + sqrt(v) S dW1,  dv = kappa (theta - v) dt + sigma sqrt(v) dW2,
// d<W1, W2> = rho dt, with r and q from a risk-free and a dividend-yield curve
// and the spot from a live quote. State [spot, variance], two factors.
//
// The parameters are stored unchanged and not validated: non-positive kappa
// or sigma give nonfinite results rather than errors (the path kernel checks
// its parameters first). Curves and the spot are read at each call; any of
// their notifications is forwarded to the process's observers once.
// `evolve` supports Andersen's quadratic-exponential scheme and its
// martingale-corrected variant only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class HestonProcess final : public StochasticProcess {
public:
    // The variance schemes; only the two quadratic-exponential ones are
    // implemented, the others are named so that a request for them fails
    // explicitly.
    enum class Discretization : std::uint8_t {
        PartialTruncation = 0,
        FullTruncation = 1,
        Reflection = 2,
        NonCentralChiSquareVariance = 3,
        QuadraticExponential = 4,
        QuadraticExponentialMartingale = 5,
        BroadieKayaExactSchemeLobatto = 6,
        BroadieKayaExactSchemeLaguerre = 7,
        BroadieKayaExactSchemeTrapezoidal = 8,
    };

    // "risk-free and dividend curves must share settings" when the two curves
    // move on two Settings objects; then registers with the risk-free curve,
    // the dividend curve and the spot, in that order. Validates nothing else.
    [[nodiscard]] static std::shared_ptr<HestonProcess> with_discretization(
        Handle<YieldTermStructure> risk_free_rate, Handle<YieldTermStructure> dividend_yield, Handle<Quote> s0,
        Discretization discretization, Real v0, Real kappa, Real theta, Real sigma, Real rho);
    // with_discretization under QuadraticExponentialMartingale.
    [[nodiscard]] static std::shared_ptr<HestonProcess> make(Handle<YieldTermStructure> risk_free_rate,
                                                             Handle<YieldTermStructure> dividend_yield,
                                                             Handle<Quote> s0, Real v0, Real kappa, Real theta,
                                                             Real sigma, Real rho);

    HestonProcess(Handle<YieldTermStructure> risk_free_rate, Handle<YieldTermStructure> dividend_yield,
                  Handle<Quote> s0, Discretization discretization, Real v0, Real kappa, Real theta, Real sigma,
                  Real rho);

    [[nodiscard]] const Observable& observable() const override { return *observable_; }

    [[nodiscard]] std::size_t size() const override { return 2; }
    [[nodiscard]] std::size_t factors() const override { return 2; }
    // [spot, v0]; fails as the spot handle or quote fails.
    [[nodiscard]] Array initial_values() const override;
    void initial_values_into(std::span<Real> out) const override;
    // [r(t) - q(t) - vol^2 / 2, kappa (theta - vol^2)], vol = sqrt(max(v, 0)),
    // r and q the instantaneous continuous forwards (no extrapolation).
    [[nodiscard]] Array drift(Real t, const Array& x) const override;
    // [[vol, 0], [rho sigma vol, sigma vol sqrt(1 - rho^2)]], vol = sqrt(v),
    // or 1e-8 when v <= 0 so that the correlation structure stays visible.
    [[nodiscard]] Matrix diffusion(Real t, const Array& x) const override;
    // The quadratic-exponential step (Andersen 2008); see the source.
    void evolve_into(Real t0, std::span<const Real> x0, Real dt, std::span<const Real> dw,
                     std::span<Real> out) const override;
    // [x[0] exp(dx[0]), x[1] + dx[1]]
    [[nodiscard]] Array apply(const Array& x0, const Array& dx) const override;
    // The risk-free curve's time from its reference date.
    [[nodiscard]] Real time(Date date) const override;
    // Each step's coefficients and forward drift over the grid, computed
    // once; the variance draw stays per state.
    [[nodiscard]] std::unique_ptr<MultiGridEvolver> grid_evolver(std::span<const Real> times,
                                                                 std::span<const Real> dt) const override;

    [[nodiscard]] Handle<YieldTermStructure> risk_free_rate() const { return risk_free_rate_; }
    [[nodiscard]] Handle<YieldTermStructure> dividend_yield() const { return dividend_yield_; }
    [[nodiscard]] Handle<Quote> s0() const { return s0_; }

    [[nodiscard]] Real v0() const noexcept { return v0_; }
    [[nodiscard]] Real kappa() const noexcept { return kappa_; }
    [[nodiscard]] Real theta() const noexcept { return theta_; }
    [[nodiscard]] Real sigma() const noexcept { return sigma_; }
    [[nodiscard]] Real rho() const noexcept { return rho_; }
    [[nodiscard]] Discretization discretization() const noexcept { return discretization_; }

private:
    friend class HestonGridEvolver;

    // What a step of length dt needs besides the state and the forward drift.
    struct StepConstants {
        Real dt, ex, one_minus_ex, ex_sigma2, s2_tail, k0, k1, k2, k3, k4, big_a, k1_k3;
    };
    [[nodiscard]] StepConstants step_constants(Real dt) const;
    // Fails unless the scheme is one of the two quadratic-exponential ones.
    void check_discretization() const;
    // The step from x0 with the constants; `dt_mu()` gives dt (r - q) over the
    // step, asked for after the variance draw.
    template <class DtMu>
    void qe_step(const StepConstants& c, std::span<const Real> x0, std::span<const Real> dw, std::span<Real> out,
                 DtMu&& dt_mu) const;

    Handle<YieldTermStructure> risk_free_rate_;
    Handle<YieldTermStructure> dividend_yield_;
    Handle<Quote> s0_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    Real v0_;
    Real kappa_;
    Real theta_;
    Real sigma_;
    Real rho_;
    Discretization discretization_;
};

// The member name, e.g. "QuadraticExponential".
void display(std::string& out, HestonProcess::Discretization discretization);

}  // namespace orvane
