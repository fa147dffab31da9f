// FdBlackScholesVanillaEngine: a one-asset option with a striked payoff and a
// European, American or Bermudan exercise, priced by finite differences in
// log-spot under a Black-Scholes process. Gives the value, delta, gamma and,
// unless the option may be exercised today, theta.
//
// Grid, payoff averages, exercise conditions and solver are built afresh by
// every calculation (so they always follow the current market) and dropped at
// its end; nothing is allocated per time step.
#pragma once

#include <cstddef>
#include <memory>

#include "core/methods/finitedifferences/schemes/fdm_scheme_desc.hpp"
#include "core/pricingengines/vanilla/one_asset_option_engine.hpp"
#include "core/processes/black_scholes_process.hpp"

namespace orvane {

class FdBlackScholesVanillaEngine final : public OneAssetOptionEngine {
public:
    // Registers with the process; validates nothing (callers pass t_grid >= 1
    // and x_grid >= 3).
    FdBlackScholesVanillaEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process, std::size_t t_grid,
                                std::size_t x_grid, std::size_t damping_steps, FdmSchemeDesc scheme);
    [[nodiscard]] static std::shared_ptr<FdBlackScholesVanillaEngine> make(
        std::shared_ptr<GeneralizedBlackScholesProcess> process, std::size_t t_grid, std::size_t x_grid,
        std::size_t damping_steps, FdmSchemeDesc scheme);

    // "no exercise given", "no payoff given"; errors of the process, the
    // mesher, the curves ("no day counter provided for the risk-free curve"),
    // the condition builder and the solver are passed on. A grid too large
    // for the memory fails with std::bad_alloc before it is built; the time
    // steps hold nothing each, so any count is served, polling the interrupt
    // hook as it goes. A failure or an interrupt leaves the results as reset
    // left them. An option with zero time to its last exercise date is
    // priced at its payoff without a grid ("negative or null underlying
    // given" for a spot that is not positive).
    void calculate() override;

    [[nodiscard]] const std::shared_ptr<GeneralizedBlackScholesProcess>& process() const noexcept {
        return process_;
    }

private:
    void price_at_expiry(const StrikedTypePayoff& payoff);

    std::shared_ptr<GeneralizedBlackScholesProcess> process_;
    FdmSchemeDesc scheme_;
    std::size_t t_grid_;
    std::size_t x_grid_;
    std::size_t damping_steps_;
};

}  // namespace orvane
