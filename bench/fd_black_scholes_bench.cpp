// An American put (S = K = 100, r = 5 %, q = 0, sigma = 20 %, T = 1) through
// FdmBlackScholesSolver with the Douglas scheme (theta 0.5, no damping) on
// square grids: the value at the spot beside the time of a whole valuation
// (grid, payoff averages, exercise conditions, solver, rollback, spline) and
// of the rollback alone (a fresh solver on the grid and payoff built once).
//
// Allocations per time step are the slope of the rollback's allocation count
// between t and 2t time steps on the same grid (expected 0): what a rollback
// allocates once (its working arrays, the spline) cancels out.
#include <cstdio>
#include <memory>
#include <utility>

#include "bench/bench_support.hpp"
#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/methods/finitedifferences/meshers/fdm_black_scholes_mesher.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/solvers/fdm_black_scholes_solver.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_step_condition_composite.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace {

using namespace orvane;
using namespace orvane::bench;

const Date kToday(1, Month::January, 2026);
constexpr FdmSchemeDesc kDouglas{FdmSchemeType::Douglas, 0.5, 0.0};

std::shared_ptr<GeneralizedBlackScholesProcess> market() {
    auto flat = [](double rate) {
        return Handle<YieldTermStructure>(
            FlatForward::with_rate(kToday, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual));
    };
    return GeneralizedBlackScholesProcess::make(
        Handle<Quote>(SimpleQuote::make(100.0)), flat(0.0), flat(0.05),
        Handle<BlackVolTermStructure>(BlackConstantVol::make(kToday, std::nullopt, 0.2, Actual365Fixed::make())));
}

// What the finite-difference vanilla engine assembles for the option.
FdmSolverDesc american_put(const GeneralizedBlackScholesProcess& process, std::size_t x_grid, std::size_t t_grid) {
    const DayCounter dc = Actual365Fixed::make();
    const AmericanExercise exercise = AmericanExercise::over(kToday, kToday + 365);
    const double maturity = dc.year_fraction(kToday, exercise.last_date());
    auto mesher = std::make_shared<const FdmMesherComposite>(
        fdm_black_scholes_mesher(x_grid, process, maturity, 100.0, std::nullopt, std::nullopt, 1e-4, 1.5,
                                 std::pair{100.0, 0.1}, {}, 0.0));
    auto calculator = std::make_shared<const FdmCellAveragingInnerValue>(
        std::make_shared<const PlainVanillaPayoff>(OptionType::Put, 100.0), mesher, 0, true);
    auto condition = FdmStepConditionComposite::vanilla_composite(exercise, mesher, calculator, kToday, dc);
    return FdmSolverDesc{mesher, {}, std::move(condition), std::move(calculator), maturity, t_grid, 0};
}

long rollback_allocations(const std::shared_ptr<GeneralizedBlackScholesProcess>& process, const FdmSolverDesc& desc) {
    const FdmBlackScholesSolver solver(process, desc, kDouglas, 100.0);
    const long before = allocations.load();
    (void)solver.value_at(100.0);
    return allocations.load() - before;
}

}  // namespace

int main() {
    const auto process = market();
    std::printf("American put, S = K = 100, r = 5%%, q = 0, sigma = 20%%, T = 1; Douglas (theta 0.5)\n");
    std::printf("  %-11s %-20s %14s %14s %12s\n", "grid x x t", "value", "valuation", "rollback",
                "alloc/step");
    for (const std::size_t n : {100u, 200u, 800u}) {
        const long calls = n >= 800 ? 3 : 40;
        double value = 0.0;
        const Timing whole = time_calls(
            [&](long) {
                const FdmBlackScholesSolver solver(process, american_put(*process, n, n), kDouglas, 100.0);
                value = solver.value_at(100.0);
                return value;
            },
            calls);
        const FdmSolverDesc desc = american_put(*process, n, n);
        const Timing rollback = time_calls(
            [&](long) {
                const FdmBlackScholesSolver solver(process, desc, kDouglas, 100.0);
                return solver.value_at(100.0);
            },
            calls);
        FdmSolverDesc longer = desc;
        longer.time_steps = 2 * n;
        const double per_step = static_cast<double>(rollback_allocations(process, longer) -
                                                    rollback_allocations(process, desc)) /
                                static_cast<double>(n);
        char grid[32];
        std::snprintf(grid, sizeof grid, "%zu x %zu", n, n);
        std::printf("  %-11s %-20.15g %11.3f ms %11.3f ms %12.2f\n", grid, value, whole.ns * 1e-6,
                    rollback.ns * 1e-6, per_step);
    }
    return 0;
}
