// Merton76Process: Merton's jump diffusion of an equity underlying, a
// generalized Black-Scholes diffusion plus a compound Poisson process of jumps
// with normal log sizes (intensity lambda, log mean m, log volatility delta,
// each a live quote). It serves European pricing by the jump-diffusion engine:
// it offers no generic drift, diffusion or step (a Gaussian step cannot carry
// jumps) and implements no process interface. Nothing is cached: the spot and
// the jump quotes are read on every call.
#pragma once

#include <memory>

#include "core/patterns/handle.hpp"
#include "core/patterns/observer.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/quotes/quote.hpp"
#include "core/termstructures/volatility/black_vol_term_structure.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

// The validated jump inputs as the engine needs them.
struct JumpParameters {
    Real intensity;                // lambda
    Real jump_variance;            // delta^2
    Real mean_plus_half_variance;  // m + delta^2 / 2
    Real compensation;             // lambda (exp(m + delta^2 / 2) - 1)
    Real adjusted_intensity;       // lambda exp(m + delta^2 / 2)
};

class Merton76Process final : public AsObservable {
public:
    // Builds the diffusion part (no external local volatility) and continues
    // as from_black_scholes.
    [[nodiscard]] static std::shared_ptr<Merton76Process> make(Handle<Quote> x0,
                                                               Handle<YieldTermStructure> dividend_yield,
                                                               Handle<YieldTermStructure> risk_free_rate,
                                                               Handle<BlackVolTermStructure> black_volatility,
                                                               Handle<Quote> jump_intensity,
                                                               Handle<Quote> log_mean_jump,
                                                               Handle<Quote> log_jump_volatility);
    // Registers with the diffusion part and the three jump quotes, in that
    // order, then validates: the spot finite and positive, both curves
    // linked, the Black volatility at time 0 and the spot finite and
    // non-negative, and the jump parameters.
    [[nodiscard]] static std::shared_ptr<Merton76Process> from_black_scholes(
        std::shared_ptr<GeneralizedBlackScholesProcess> process, Handle<Quote> jump_intensity,
        Handle<Quote> log_mean_jump, Handle<Quote> log_jump_volatility);

    Merton76Process(std::shared_ptr<GeneralizedBlackScholesProcess> process, Handle<Quote> jump_intensity,
                    Handle<Quote> log_mean_jump, Handle<Quote> log_jump_volatility);

    [[nodiscard]] const Observable& observable() const override { return *observable_; }

    // The diffusion part's spot, which must be finite and positive.
    [[nodiscard]] Real x0() const;
    [[nodiscard]] Real time(Date date) const;
    // The jump inputs read now and checked.
    [[nodiscard]] JumpParameters jump_parameters() const;

    [[nodiscard]] const std::shared_ptr<GeneralizedBlackScholesProcess>& black_scholes_process() const noexcept {
        return process_;
    }
    [[nodiscard]] Handle<YieldTermStructure> risk_free_rate() const { return process_->risk_free_rate(); }
    [[nodiscard]] Handle<YieldTermStructure> dividend_yield() const { return process_->dividend_yield(); }
    [[nodiscard]] Handle<Quote> jump_intensity() const { return jump_intensity_; }
    [[nodiscard]] Handle<Quote> log_mean_jump() const { return log_mean_jump_; }
    [[nodiscard]] Handle<Quote> log_jump_volatility() const { return log_jump_volatility_; }

private:
    std::shared_ptr<GeneralizedBlackScholesProcess> process_;
    Handle<Quote> jump_intensity_;
    Handle<Quote> log_mean_jump_;
    Handle<Quote> log_jump_volatility_;
    std::shared_ptr<const Observable> observable_;
    ResetThenNotify::CellPtr forwarder_;
};

}  // namespace orvane
