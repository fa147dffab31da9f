/*
 * Ties a Black-Scholes diffusion to three live jump quotes and turns those quotes into checked
 * numbers for pricing. Both factories end in from_black_scholes, which constructs the object first
 * and then validates it through its own accessors. Because quotes can move later, x0 and
 * jump_parameters repeat their checks at each call, while the curve links and the volatility are
 * checked in the factory alone. Calling the constructor directly registers for notifications but
 * validates nothing.
 */
#include "core/processes/merton76_process.hpp"

#include <cmath>
#include <tuple>
#include <utility>

#include "core/error.hpp"

namespace orvane {

std::shared_ptr<Merton76Process> Merton76Process::make(Handle<Quote> x0, Handle<YieldTermStructure> dividend_yield,
                                                       Handle<YieldTermStructure> risk_free_rate,
                                                       Handle<BlackVolTermStructure> black_volatility,
                                                       Handle<Quote> jump_intensity, Handle<Quote> log_mean_jump,
                                                       Handle<Quote> log_jump_volatility) {
    auto diffusion = GeneralizedBlackScholesProcess::assemble(std::move(x0), std::move(dividend_yield),
                                                              std::move(risk_free_rate), std::move(black_volatility),
                                                              std::nullopt);
    return from_black_scholes(std::move(diffusion), std::move(jump_intensity), std::move(log_mean_jump),
                              std::move(log_jump_volatility));
}

std::shared_ptr<Merton76Process> Merton76Process::from_black_scholes(
    std::shared_ptr<GeneralizedBlackScholesProcess> process, Handle<Quote> jump_intensity,
    Handle<Quote> log_mean_jump, Handle<Quote> log_jump_volatility) {
    auto merton = std::make_shared<Merton76Process>(std::move(process), std::move(jump_intensity),
                                                    std::move(log_mean_jump), std::move(log_jump_volatility));
    // The checked spot comes first because it is also the strike of the volatility lookup below.
    const Real spot = merton->x0();
    (void)merton->process_->risk_free_rate().current_link();
    (void)merton->process_->dividend_yield().current_link();
    const Real vol = merton->process_->black_volatility().current_link()->black_vol(0.0, spot, false);
    // NaN fails both comparisons, so it is rejected here without a separate test.
    ORV_REQUIRE(vol >= 0.0 && vol <= MAX_REAL, "Black volatility must be finite and non-negative");
    (void)merton->jump_parameters();
    return merton;
}

Merton76Process::Merton76Process(std::shared_ptr<GeneralizedBlackScholesProcess> process,
                                 Handle<Quote> jump_intensity, Handle<Quote> log_mean_jump,
                                 Handle<Quote> log_jump_volatility)
    : process_(std::move(process)),
      jump_intensity_(std::move(jump_intensity)),
      log_mean_jump_(std::move(log_mean_jump)),
      log_jump_volatility_(std::move(log_jump_volatility)) {
    // One forwarder is registered with all four sources, so observers need to watch only this
    // process.
    std::tie(observable_, forwarder_) = ResetThenNotify::forwarder();
    process_->observable().register_observer(forwarder_);
    jump_intensity_.register_observer(forwarder_);
    log_mean_jump_.register_observer(forwarder_);
    log_jump_volatility_.register_observer(forwarder_);
}

Real Merton76Process::x0() const {
    const Real spot = process_->x0();
    ORV_REQUIRE(std::isfinite(spot) && spot > 0.0, "Merton76 spot must be finite and positive");
    return spot;
}

Real Merton76Process::time(Date date) const { return process_->time(date); }

JumpParameters Merton76Process::jump_parameters() const {
    const Real lambda = jump_intensity_.current_link()->value();
    const Real m = log_mean_jump_.current_link()->value();
    const Real delta = log_jump_volatility_.current_link()->value();
    ORV_REQUIRE(std::isfinite(lambda) && lambda >= 0.0, "jump intensity must be finite and non-negative");
    ORV_REQUIRE(std::isfinite(m), "log-jump mean must be finite");
    ORV_REQUIRE(std::isfinite(delta) && delta >= 0.0, "log-jump volatility must be finite and non-negative");
    const Real delta2 = delta * delta;
    const Real g = m + 0.5 * delta2;
    const Real e = std::exp(g);
    const Real e1 = std::expm1(g);  // accurate near g = 0
    // Finite quotes can still give unusable results: delta = 1e200 squares to infinity, and m =
    // -800 with delta = 0 makes exp(g) zero. The last clause rejects a positive lambda whose
    // product with e underflows to zero, while lambda = 0 passes as the case without jumps.
    const bool representable = std::isfinite(delta2) && std::isfinite(g) && e != 0.0 && std::isfinite(e) &&
                               std::isfinite(lambda * e) && std::isfinite(lambda * e1) &&
                               (lambda == 0.0 || lambda * e > 0.0);
    ORV_REQUIRE(representable, "jump compensation is not representable");
    // With lambda = 0.5, m = 0 and delta = 0.2, g is 0.02, the compensation about 0.0101 and the
    // adjusted intensity about 0.5101.
    return JumpParameters{lambda, delta2, g, lambda * e1, lambda * e};
}

}  // namespace orvane
