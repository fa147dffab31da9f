// JumpDiffusionEngine: European plain-vanilla options under Merton's (1976)
// jump diffusion. The price is the Poisson-weighted sum of Black prices
// conditional on the number of jumps n, each with its own rate and volatility
// (Merton, "Option pricing when underlying stock returns are discontinuous",
// J. Financial Economics 3, 1976, eq. 19):
//   sigma_n^2 = (var + n delta^2) / t,  r_n = -ln(Dr) / t - lambda k + n gamma / t,
// weighted by the Poisson probabilities of mean lambda' t, lambda' = lambda e^gamma.
// The greeks are summed the same way; theta and vega also carry the
// dependence of the conditional parameters on time and volatility. The series
// stops once past both Poisson modes, when the last term moved no sum by more
// than the relative accuracy and the bounds on the two Poisson tails are
// below it; it allocates nothing per term.
#pragma once

#include <cstdint>
#include <memory>

#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/processes/merton76_process.hpp"
#include "core/types.hpp"

namespace orvane {

class JumpDiffusionEngine final : public OneAssetOptionEngine {
public:
    static constexpr std::uint32_t MAX_ITERATIONS_LIMIT = 100000;

    // Checks, in this order: "relative accuracy must be finite and positive",
    // "max iterations must be between 1 and 100000", the process's spot
    // ("Merton76 spot must be finite and positive") and its jump parameters;
    // then registers with the process.
    JumpDiffusionEngine(std::shared_ptr<Merton76Process> process, std::uint32_t max_iterations,
                        Real relative_accuracy);
    [[nodiscard]] static std::shared_ptr<JumpDiffusionEngine> make(std::shared_ptr<Merton76Process> process,
                                                                   std::uint32_t max_iterations,
                                                                   Real relative_accuracy);

    // Value, delta, gamma, theta, vega, rho, dividend rho and theta per day,
    // and the additional result "evaluations" (the number of terms summed).
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<Merton76Process>& process() const noexcept { return process_; }
    [[nodiscard]] std::uint32_t max_iterations() const noexcept { return max_iterations_; }
    [[nodiscard]] Real relative_accuracy() const noexcept { return relative_accuracy_; }

private:
    std::shared_ptr<Merton76Process> process_;
    std::uint32_t max_iterations_;
    Real relative_accuracy_;
};

}  // namespace orvane
