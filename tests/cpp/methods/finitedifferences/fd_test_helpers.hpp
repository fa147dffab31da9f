// Shared pieces of the finite-difference tests: a Black-Scholes market on
// flat curves (spot 100, r 5 %, q 0 %, volatility 20 % unless said), a
// risk-free curve that counts its evaluations, and the assembly of a vanilla
// problem on the log-spot grid.
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/instruments/payoffs.hpp"
#include "core/methods/finitedifferences/meshers/fdm_black_scholes_mesher.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/schemes/fdm_scheme_desc.hpp"
#include "core/methods/finitedifferences/solvers/fdm_solver_desc.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_step_condition_composite.hpp"
#include "core/methods/finitedifferences/utilities/fdm_inner_value_calculator.hpp"
#include "core/processes/black_scholes_process.hpp"
#include "core/quotes/simple_quote.hpp"
#include "core/termstructures/term_structure.hpp"
#include "core/termstructures/volatility/black_constant_vol.hpp"
#include "core/termstructures/yield/flat_forward.hpp"
#include "core/termstructures/yield/yield_term_structure.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"

namespace orvane::fd_testing {

// Origin shared by the curves below and by the maturity in vanilla_problem, so time zero means the
// same everywhere. The date 365 days later is exactly 1.0 under Actual/365 Fixed.
inline const Date kToday(1, Month::January, 2026);

// exp(-r t), counting its evaluations.
class CountingCurve final : public YieldTermStructure {
public:
    explicit CountingCurve(Real rate)
        : base_(TermStructureBase::with_reference_date(kToday, std::nullopt, Actual365Fixed::make())), rate_(rate) {}
    [[nodiscard]] const TermStructureBase& base() const override { return base_; }
    // The largest representable date keeps long maturities from running past the end of the curve.
    [[nodiscard]] Date max_date() const override { return Date::from_serial(Date::MAX_SERIAL); }
    [[nodiscard]] Real discount_impl(Real t) const override {
        // The counter and the list are mutable because discount_impl is const. They grow together
        // and are not reset, so a test that counts evaluations needs a fresh curve for each case.
        ++calls;
        times.push_back(t);
        return std::exp(-rate_ * t);
    }
    mutable int calls = 0;
    mutable std::vector<Real> times;

private:
    TermStructureBase base_;
    Real rate_;
};

// Continuous compounding makes the discount factor exp(-rate t), the same form as CountingCurve,
// so forwards have the closed form spot * exp((r - q) t).
inline std::shared_ptr<YieldTermStructure> flat_curve(Real rate) {
    return FlatForward::with_rate(kToday, rate, Actual365Fixed::make(), Compounding::Continuous, Frequency::Annual);
}

// A spot and three curves kept alive together. risk_free keeps its concrete type so that tests can
// read the recorded times after a process has used it.
struct Market {
    explicit Market(Real spot_value = 100.0, Real r = 0.05, Real q = 0.0, Real vol = 0.2)
        : spot(SimpleQuote::make(spot_value)),
          risk_free(std::make_shared<CountingCurve>(r)),
          dividend(flat_curve(q)),
          volatility(BlackConstantVol::make(kToday, std::nullopt, vol, Actual365Fixed::make())) {}

    [[nodiscard]] std::shared_ptr<GeneralizedBlackScholesProcess> process() const {
        // Dividend comes before risk-free. Both are handles of the same type, so a swap would
        // still compile and only reverse the sign of the drift. Each call makes a new process on
        // the same quote and curves.
        return GeneralizedBlackScholesProcess::make(Handle<Quote>(spot), Handle<YieldTermStructure>(dividend),
                                                    Handle<YieldTermStructure>(risk_free),
                                                    Handle<BlackVolTermStructure>(volatility));
    }

    std::shared_ptr<SimpleQuote> spot;
    std::shared_ptr<CountingCurve> risk_free;
    std::shared_ptr<YieldTermStructure> dividend;
    std::shared_ptr<BlackVolTermStructure> volatility;
};

// The vanilla problem the finite-difference engine assembles: log-spot grid
// concentrated at the strike, cell-averaged payoff, exercise conditions.
inline FdmSolverDesc vanilla_problem(const GeneralizedBlackScholesProcess& process, OptionType type, Real strike,
                                     const Exercise& exercise, std::size_t x_grid, std::size_t t_grid,
                                     std::size_t damping_steps = 0) {
    const DayCounter dc = Actual365Fixed::make();
    const Real maturity = dc.year_fraction(kToday, exercise.last_date());
    // The strike is given as a price although the grid is in log-spot. With the default market, a
    // one-year maturity and strike 100, the half-width is 1.5 * 3.719 * 0.2 = 1.116, so the grid
    // runs from about 4.605 - 1.116 = 3.490 to 4.655 + 1.116 = 5.771.
    auto mesher = std::make_shared<const FdmMesherComposite>(
        fdm_black_scholes_mesher(x_grid, process, maturity, strike, std::nullopt, std::nullopt, 1e-4, 1.5,
                                 std::pair{strike, 0.1}, {}, 0.0));
    auto calculator = std::make_shared<const FdmCellAveragingInnerValue>(
        std::make_shared<const PlainVanillaPayoff>(type, strike), mesher, 0, true);
    // The exercise conditions use the same mesher and calculator as the solver description, so
    // both work on the same points and the same averaged payoff.
    auto condition = FdmStepConditionComposite::vanilla_composite(exercise, mesher, calculator, kToday, dc);
    // Calculator and condition are moved only here, after their last other use; the mesher is
    // copied because the calculator was built on it too.
    return FdmSolverDesc{mesher, {}, std::move(condition), std::move(calculator), maturity, t_grid, damping_steps};
}

inline constexpr FdmSchemeDesc kDouglas{FdmSchemeType::Douglas, 0.5, 0.0};
inline constexpr FdmSchemeDesc kImplicitEuler{FdmSchemeType::ImplicitEuler, 0.0, 0.0};

}  // namespace orvane::fd_testing
