// ReplicatingVarianceSwapEngine: values a variance swap that starts today by
// static replication. The fair variance is the forward value of a log
// contract, built from a strip of out-of-the-money calls and puts priced with
// the analytic European engine on a Black-Scholes process, plus the closed
// form for the strike K0 at which the strip splits into calls and puts:
//   variance = V / D + 2 mu - (2/T) ((F - K0) / K0 + ln(K0 / S)),
// with V the strip's value, D the discount to maturity, F = S Dq / Dr the
// forward and mu = r - q tq / T the carry, so that a dividend yield moves the
// forward of the correction as it moves the strip's options.
//
// One analytic European engine is created per calculation and prices the
// whole strip.
#pragma once

#include <memory>
#include <span>

#include "core/instruments/exercise.hpp"
#include "core/instruments/option_type.hpp"
#include "core/instruments/variance_swap.hpp"
#include "core/pricingengines/forward/variance_swap_strip.hpp"
#include "core/pricingengines/generic_engine.hpp"
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/time/date.hpp"
#include "core/types.hpp"

namespace orvane {

class ReplicatingVarianceSwapEngine final : public GenericEngine<VarianceSwapArguments, VarianceSwapResults> {
public:
    // Builds and validates the strip (its error is thrown), then registers
    // with the process.
    ReplicatingVarianceSwapEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process,
                                  std::span<const Real> call_strikes, std::span<const Real> put_strikes, Real dk);
    [[nodiscard]] static std::shared_ptr<ReplicatingVarianceSwapEngine> make(
        std::shared_ptr<GeneralizedBlackScholesProcess> process, std::span<const Real> call_strikes,
        std::span<const Real> put_strikes, Real dk);

    // The analytic price of one option of the strip expiring on `date`:
    // "option variance must be finite and nonnegative", "replicating option
    // value missing", "nonfinite replicating option value".
    [[nodiscard]] static Real option_value(const GeneralizedBlackScholesProcess& process,
                                           AnalyticEuropeanEngine& engine, Date date, OptionType type, Real strike);

    // Writes the variance, the option weights and the NPV, or nothing.
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<GeneralizedBlackScholesProcess>& process() const noexcept {
        return process_;
    }
    [[nodiscard]] const VarianceSwapStrip& strip() const noexcept { return strip_; }

private:
    VarianceSwapStrip strip_;
    std::shared_ptr<GeneralizedBlackScholesProcess> process_;
};

}  // namespace orvane
