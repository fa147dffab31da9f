// AnalyticEuropeanEngine: the Black-Scholes-Merton closed form for a European
// option with a striked payoff on a GeneralizedBlackScholesProcess. One Black
// calculator built from the market at the exercise date gives the value and
// the eleven greeks; seven named additional results ("spot",
// "dividendDiscount", "riskFreeDiscount", "forward", "strike", "volatility",
// "timeToExpiry") record what it was built from.
//
// Three clocks, kept apart: rho runs on the risk-free curve's day counter from
// its reference date, dividend rho on the dividend curve's, and vega, theta,
// "volatility" and "timeToExpiry" on the volatility surface's own time.
// "volatility" is sqrt(variance / t), and at t = 0 (an option at its expiry,
// or a day count that gives the last day no time) the surface's own Black
// volatility at the exercise date and strike, the quotient's limit.
//
// A valuation builds one calculator and allocates nothing beyond its seven
// result entries.
#pragma once

#include <memory>

#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/processes/black_scholes_process.hpp"

namespace orvane {

class AnalyticEuropeanEngine final : public OneAssetOptionEngine {
public:
    // Registers with the process. Never fails.
    explicit AnalyticEuropeanEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process);
    [[nodiscard]] static std::shared_ptr<AnalyticEuropeanEngine> make(
        std::shared_ptr<GeneralizedBlackScholesProcess> process);

    // In this order: "no exercise given", "not an European option", "no
    // payoff given"; the curves and the volatility (empty handles fail);
    // variance and discounts at the exercise date; the spot ("negative or
    // null underlying given" unless positive); the calculator; the day
    // counters of both curves. A failing theta only leaves theta and theta
    // per day absent. Every other failure leaves the results as reset left
    // them.
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<GeneralizedBlackScholesProcess>& process() const noexcept {
        return process_;
    }

private:
    std::shared_ptr<GeneralizedBlackScholesProcess> process_;
};

}  // namespace orvane
