// GjrGarchProcess: the continuous-time diffusion approximation of a daily
// GJR-GARCH(1,1) model of an equity underlying. State [spot, annual
// variance], two factors; the daily parameters are annualised once into
// GjrGarchCoefficients at construction. The spot drifts at the risk-free rate
// minus the dividend yield of its two curves.
//
// Unlike the Heston process it validates its parameters, curves and spot when
// built and checks every state, shock and step it is given. A negative raw
// variance under the truncation schemes is part of the model, not an error.
// Immutable; a notification of a curve or the spot is forwarded once to the
// process's observers.
#pragma once

#include <memory>
#include <span>

#include "core/math/array.hpp"
#include "core/math/matrix.hpp"
#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/gjr_garch_parameters.hpp"
#include "core/processes/stochastic_process.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"

namespace orvane {

class GjrGarchProcess final : public StochasticProcess {
    struct Key {
        explicit Key() = default;
    };

public:
    // Derives the coefficients (their errors first), refuses curves moving
    // on two Settings objects ("risk-free and dividend curves must share
    // settings"), needs non-null reference
    // dates on the risk-free then the dividend curve ("GJR-GARCH curves
    // require non-null reference dates"), reads the spot and checks
    // [spot, v0 D]; then registers with the two curves and the spot, in that
    // order. Curve, handle and quote errors pass through.
    [[nodiscard]] static std::shared_ptr<GjrGarchProcess> make(Handle<YieldTermStructure> risk_free_rate,
                                                               Handle<YieldTermStructure> dividend_yield,
                                                               Handle<Quote> spot, GjrGarchParameters parameters,
                                                               GjrGarchScheme scheme);

    GjrGarchProcess(Key, Handle<YieldTermStructure> risk_free_rate, Handle<YieldTermStructure> dividend_yield,
                    Handle<Quote> spot, GjrGarchParameters parameters, GjrGarchCoefficients coefficients,
                    GjrGarchScheme scheme);

    [[nodiscard]] const Observable& observable() const override { return *observable_; }

    [[nodiscard]] std::size_t size() const override { return 2; }
    [[nodiscard]] std::size_t factors() const override { return 2; }
    // [spot, v0 D], the spot read live and checked as at construction.
    [[nodiscard]] Array initial_values() const override;
    // The same into a buffer of at least two, without allocating: the Monte
    // Carlo path loop reads it once per path.
    void initial_values_into(std::span<Real> out) const override;
    // [mu - u^2 / 2, c1 + c2 w], mu = rates(t, t), w = v under
    // PartialTruncation and u^2 otherwise; "GJR-GARCH drift overflow".
    [[nodiscard]] Array drift(Real t, const Array& x) const override;
    // [[u, 0], [c3 u^2, c4 u^2]]; "GJR-GARCH diffusion overflow".
    [[nodiscard]] Matrix diffusion(Real t, const Array& x) const override;
    // apply(x0, drift(t0, x0) dt), the validating apply.
    [[nodiscard]] Array expectation(Real t0, const Array& x0, Real dt) const override;
    // diffusion(t0, x0) sqrt(dt); "GJR-GARCH covariance or deviation overflow".
    [[nodiscard]] Matrix std_deviation(Real t0, const Array& x0, Real dt) const override;
    // D D^T dt; "GJR-GARCH covariance or deviation overflow".
    [[nodiscard]] Matrix covariance(Real t0, const Array& x0, Real dt) const override;
    // GjrGarchCoefficients::evolve at the carry rates(t0, t0 + dt).
    void evolve_into(Real t0, std::span<const Real> x0, Real dt, std::span<const Real> dw,
                     std::span<Real> out) const override;
    // checked_apply, or [NaN, NaN] where it fails: the interface's apply has
    // no error channel.
    [[nodiscard]] Array apply(const Array& x0, const Array& dx) const override;
    // [s exp(dx0), v + dx1] after the state and shock checks; a spot of 0 or
    // infinity or a nonfinite variance fails with the state message.
    [[nodiscard]] Array checked_apply(const Array& x0, const Array& dx) const;
    // The risk-free curve's time from its reference date.
    [[nodiscard]] Real time(Date date) const override;
    // Each step's carry rates(t, t + dt) over the grid, read once; the step
    // itself stays per state, as evolve_into takes it.
    [[nodiscard]] std::unique_ptr<MultiGridEvolver> grid_evolver(std::span<const Real> times,
                                                                 std::span<const Real> dt) const override;

    // r - q, the continuous forwards of the two curves over [t0, t1] (no
    // extrapolation); "GJR-GARCH forward rates must be finite".
    [[nodiscard]] Real rates(Real t0, Real t1) const;

    [[nodiscard]] Handle<YieldTermStructure> risk_free_rate() const { return risk_free_rate_; }
    [[nodiscard]] Handle<YieldTermStructure> dividend_yield() const { return dividend_yield_; }
    [[nodiscard]] Handle<Quote> spot() const { return spot_; }
    [[nodiscard]] const GjrGarchParameters& parameters() const noexcept { return parameters_; }
    [[nodiscard]] const GjrGarchCoefficients& coefficients() const noexcept { return coefficients_; }
    [[nodiscard]] GjrGarchScheme scheme() const noexcept { return scheme_; }

private:
    friend class GjrGarchGridEvolver;

    Handle<YieldTermStructure> risk_free_rate_;
    Handle<YieldTermStructure> dividend_yield_;
    Handle<Quote> spot_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
    GjrGarchParameters parameters_;
    GjrGarchCoefficients coefficients_;
    GjrGarchScheme scheme_;
};

}  // namespace orvane
