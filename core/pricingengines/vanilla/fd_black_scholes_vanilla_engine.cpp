#include "core/pricingengines/vanilla/fd_black_scholes_vanilla_engine.hpp"

#include <optional>
#include <span>
#include <utility>

#include "core/error.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/memory_budget.hpp"
#include "core/methods/finitedifferences/meshers/fdm_black_scholes_mesher.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/solvers/fdm_black_scholes_solver.hpp"
#include "core/methods/finitedifferences/solvers/fdm_solver_desc.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_step_condition_composite.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"
#include "core/pricingengines/black_calculator.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/types.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace {

// What a calculation holds per grid point at its peak: mesh, payoff averages,
// operator bands, scheme work arrays, rolled-back values and their splines
// come to 59 Reals measured for a European exercise and 61 for an American
// or Bermudan one (its exercise values), whatever the scheme; 64 stays above
// all with the allocator's rounding.
constexpr std::size_t BYTES_PER_GRID_POINT = 64 * sizeof(Real);

}  // namespace

FdBlackScholesVanillaEngine::FdBlackScholesVanillaEngine(std::shared_ptr<GeneralizedBlackScholesProcess> process,
                                                         std::size_t t_grid, std::size_t x_grid,
                                                         std::size_t damping_steps, FdmSchemeDesc scheme)
    : process_(std::move(process)), scheme_(scheme), t_grid_(t_grid), x_grid_(x_grid), damping_steps_(damping_steps) {
    ORV_ASSERT(process_ != nullptr, "a finite-difference engine needs a process");
    observe(*process_);
}

std::shared_ptr<FdBlackScholesVanillaEngine> FdBlackScholesVanillaEngine::make(
    std::shared_ptr<GeneralizedBlackScholesProcess> process, std::size_t t_grid, std::size_t x_grid,
    std::size_t damping_steps, FdmSchemeDesc scheme) {
    return std::make_shared<FdBlackScholesVanillaEngine>(std::move(process), t_grid, x_grid, damping_steps, scheme);
}

// No grid spans zero time: whatever the exercise, the option is its payoff at
// the spot, with the payoff's slope as delta (half of it at the strike, as the
// analytic engine gives) and no curvature or theta to roll back for.
void FdBlackScholesVanillaEngine::price_at_expiry(const StrikedTypePayoff& payoff) {
    const Real spot = process_->x0();
    ORV_REQUIRE(spot > 0.0, "negative or null underlying given");  // a NaN spot fails too
    const BlackCalculator at_expiry = BlackCalculator::with_striked_payoff(payoff, spot, 0.0, 1.0);
    const Real value = payoff.value(spot);
    const Real delta = at_expiry.delta(spot);

    results_.npv = value;
    results_.delta = delta;
    results_.gamma = 0.0;
    results_.theta = std::nullopt;
    results_.vega = std::nullopt;
    results_.rho = std::nullopt;
    results_.dividend_rho = std::nullopt;
}

void FdBlackScholesVanillaEngine::calculate() {
    const std::shared_ptr<const Exercise> exercise = arguments_.exercise;
    ORV_REQUIRE(exercise != nullptr, "no exercise given");
    const std::shared_ptr<const StrikedTypePayoff> payoff = arguments_.payoff;
    ORV_REQUIRE(payoff != nullptr, "no payoff given");

    const Real maturity = process_->time(exercise->last_date());
    if (maturity == 0.0) return price_at_expiry(*payoff);
    const Real strike = payoff->strike();

    // Each of the many grid arrays is granted lazily on its own: a grid that
    // cannot fit would otherwise be built until the system kills the process.
    require_memory(saturating_mul(x_grid_, BYTES_PER_GRID_POINT), "the finite-difference grid");

    // The grid crowds its points around the strike, where the payoff kinks.
    auto mesher = std::make_shared<const FdmMesherComposite>(
        fdm_black_scholes_mesher(x_grid_, *process_, maturity, strike, std::nullopt, std::nullopt, 1e-4, 1.5,
                                 std::make_pair(strike, 0.1), std::span<const std::shared_ptr<CashFlow>>{}, 0.0));
    auto calculator = std::make_shared<const FdmCellAveragingInnerValue>(payoff, mesher, 0, true);

    const std::shared_ptr<YieldTermStructure> risk_free = process_->risk_free_rate().current_link();
    const std::optional<DayCounter>& day_counter = risk_free->day_counter();
    ORV_REQUIRE(day_counter.has_value(), "no day counter provided for the risk-free curve");
    const Date reference_date = risk_free->reference_date();

    auto conditions =
        FdmStepConditionComposite::vanilla_composite(*exercise, mesher, calculator, reference_date, *day_counter);

    FdmSolverDesc description{mesher, {}, std::move(conditions), calculator, maturity, t_grid_, damping_steps_};
    const FdmBlackScholesSolver solver(process_, std::move(description), scheme_, strike);

    const Real spot = process_->x0();
    const Real value = solver.value_at(spot);
    const Real delta = solver.delta_at(spot);
    const Real gamma = solver.gamma_at(spot);
    const std::optional<Real> theta = solver.theta_at(spot);

    results_.npv = value;
    results_.delta = delta;
    results_.gamma = gamma;
    results_.theta = theta;
    results_.vega = std::nullopt;
    results_.rho = std::nullopt;
    results_.dividend_rho = std::nullopt;
}

}  // namespace orvane
