/*
 * Checks the Black-Scholes solver, queried by spot, against closed-form prices and sensitivities,
 * put-call parity and a binomial tree value. A market supplies the process, the process shapes the
 * grid and problem, and the solver rolls back when first queried and keeps the result until the
 * process notifies a change. The counter on the risk-free curve reveals when such a calculation
 * takes place. Further tests cover spots that must be refused and recovery after a failed
 * calculation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/methods/finitedifferences/solvers/fdm_black_scholes_solver.hpp"
#include "tests/cpp/methods/finitedifferences/fd_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using fd_testing::kDouglas;
using fd_testing::kImplicitEuler;
using fd_testing::kToday;
using fd_testing::Market;
using fd_testing::vanilla_problem;

// Black-Scholes closed forms at S = K = 100, r = 5 %, q = 0, sigma = 20 %, T = 1.
constexpr Real kCall = 10.450583572185567;
// Consistent with parity: 10.4506 - 5.5735 = 4.8771 = 100 - 100 exp(-0.05).
constexpr Real kPut = 5.573526022256968;
// With these inputs d1 = (0.05 + 0.02) / 0.2 = 0.35, and the delta is the normal distribution
// function at 0.35.
constexpr Real kCallDelta = 0.6368306511756191;
// The normal density at 0.35, about 0.3752, divided by S * sigma = 20. Call and put share this
// value.
constexpr Real kGamma = 0.018762017345846895;
// Measured per year, not per day: about -3.752 from volatility and -2.662 from interest.
constexpr Real kCallTheta = -6.414027546438197;

// The strike of 100 appears both in the problem and in the solver's last argument, and the two
// have to stay equal. The same process also shapes the grid and drives the operator.
FdmBlackScholesSolver european(const Market& market, OptionType type, std::size_t x_grid, std::size_t t_grid,
                               FdmSchemeDesc scheme = kDouglas, std::size_t damping = 0) {
    const auto process = market.process();
    return FdmBlackScholesSolver(process,
                                 vanilla_problem(*process, type, 100.0, EuropeanExercise(kToday + 365), x_grid,
                                                 t_grid, damping),
                                 scheme, 100.0);
}

TEST(FdmBlackScholesSolver, EuropeanValuesConvergeToTheClosedForm) {
    const Market market;
    struct Case {
        OptionType type;
        Real exact;
    };
    for (const Case c : {Case{OptionType::Call, kCall}, Case{OptionType::Put, kPut}}) {
        // Starting at 1.0 requires even the coarsest grid to be within one currency unit; after
        // that, each finer grid must strictly improve on the one before.
        Real previous_error = 1.0;
        for (const std::size_t n : {50u, 100u, 200u, 400u, 800u}) {
            SCOPED_TRACE(::testing::Message() << (c.type == OptionType::Call ? "call" : "put") << ", grid " << n);
            const Real value = european(market, c.type, n, n).value_at(100.0);
            const Real error = std::fabs(value - c.exact);
            EXPECT_LT(error, previous_error);
            previous_error = error;
        }
        // After the loop this holds the error of the 800 by 800 grid.
        EXPECT_LT(previous_error, 2e-4);
    }
}

TEST(FdmBlackScholesSolver, GreeksAgreeWithTheClosedForms) {
    const Market market;
    const FdmBlackScholesSolver call = european(market, OptionType::Call, 400, 400);
    EXPECT_NEAR(call.delta_at(100.0), kCallDelta, 2e-4);
    EXPECT_NEAR(call.gamma_at(100.0), kGamma, 2e-4);
    const auto theta = call.theta_at(100.0);
    ASSERT_TRUE(theta.has_value());
    // Theta has a wider bound than delta and gamma because it rests on a snapshot a little under a
    // day away, not on the slope at the valuation time itself.
    EXPECT_NEAR(*theta, kCallTheta, 2e-2);

    // put-call parity: the deltas differ by one, the gammas agree
    const FdmBlackScholesSolver put = european(market, OptionType::Put, 400, 400);
    // The parity relation C - P = S - K exp(-rT) has slope 1 in S and no curvature, which gives
    // the two checks on delta and gamma.
    EXPECT_NEAR(call.delta_at(100.0) - put.delta_at(100.0), 1.0, 2e-4);
    EXPECT_NEAR(call.gamma_at(100.0), put.gamma_at(100.0), 2e-4);
    EXPECT_NEAR(call.value_at(100.0) - put.value_at(100.0), 100.0 - 100.0 * std::exp(-0.05), 5e-4);
}

TEST(FdmBlackScholesSolver, ImplicitEulerAndDampingAlsoConverge) {
    const Market market;
    // Implicit Euler is first order in time, so it gets twice as many time steps and still a wider
    // bound than the Douglas run.
    EXPECT_NEAR(european(market, OptionType::Call, 400, 800, kImplicitEuler).value_at(100.0), kCall, 5e-3);
    EXPECT_NEAR(european(market, OptionType::Call, 400, 400, kDouglas, 10).value_at(100.0), kCall, 5e-4);
}

TEST(FdmBlackScholesSolver, AmericanPutIsWorthMoreThanTheEuropean) {
    const Market market;
    const auto process = market.process();
    const FdmBlackScholesSolver american(
        process,
        vanilla_problem(*process, OptionType::Put, 100.0, AmericanExercise::over(kToday, kToday + 365), 400, 400),
        kDouglas, 100.0);
    const Real value = american.value_at(100.0);
    // 6.0903 by fine binomial trees
    EXPECT_NEAR(value, 6.0903, 3e-3);
    // The early exercise premium is about 6.090 - 5.574 = 0.517, so a margin of 0.4 is well above
    // the grid error yet below the true gap.
    EXPECT_GT(value, kPut + 0.4);
    // deep in the money it is exercised: worth the payoff, delta -1
    EXPECT_NEAR(american.value_at(60.0), 40.0, 1e-6);
    // In the exercise region the value is 100 - S, so the spline's slope must be converted from
    // log spot to spot to give -1.
    EXPECT_NEAR(american.delta_at(60.0), -1.0, 1e-6);
}

TEST(FdmBlackScholesSolver, RecalculatesOnlyAfterTheProcessNotifies) {
    const Market market;
    const FdmBlackScholesSolver solver = european(market, OptionType::Call, 100, 50);
    const Real value = solver.value_at(100.0);
    // Building the grid already reads the curve, so the saved count is a baseline; the comparisons
    // further down show whether a new rollback took place.
    const int calls = market.risk_free->calls;
    EXPECT_GT(calls, 0);

    // further queries at any spot read the same rollback
    EXPECT_EQ(solver.value_at(100.0), value);
    (void)solver.delta_at(101.0);
    (void)solver.gamma_at(99.0);
    (void)solver.theta_at(100.0);
    EXPECT_EQ(market.risk_free->calls, calls);

    // a spot change rolls back again (on the same grid and payoff: same value)
    market.spot->set_value(105.0);
    // The grid and payoff were fixed when the problem was built at spot 100, so a new rollback
    // reproduces the same numbers. The counter is what proves that it ran.
    EXPECT_EQ(solver.value_at(100.0), value);
    EXPECT_GT(market.risk_free->calls, calls);
    const int after = market.risk_free->calls;
    // Two more queries without a new notification must reuse the second rollback, which the
    // unchanged count then confirms.
    EXPECT_EQ(solver.value_at(105.0), solver.value_at(105.0));
    EXPECT_EQ(market.risk_free->calls, after);
}

TEST(FdmBlackScholesSolver, RefusesSpotsThatAreNotPositiveAndFinite) {
    const Market market;
    const FdmBlackScholesSolver solver = european(market, OptionType::Call, 50, 10);
    // Resetting after construction removes the reads made while building the grid, so a nonzero
    // count at the end could only come from the queries.
    market.risk_free->calls = 0;  // the grid read the curve
    // The solver works in log spot, where 0 would become minus infinity and -1 would become NaN,
    // so these are rejected in terms of the spot itself.
    for (const Real s : {0.0, -1.0, std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::infinity()}) {
        SCOPED_TRACE(::testing::Message() << "spot " << s);
        EXPECT_CORE_ERROR((void)solver.value_at(s), "spot must be positive and finite");
        EXPECT_CORE_ERROR((void)solver.delta_at(s), "spot must be positive and finite");
        EXPECT_CORE_ERROR((void)solver.gamma_at(s), "spot must be positive and finite");
        EXPECT_CORE_ERROR((void)solver.theta_at(s), "spot must be positive and finite");
    }
    // refused before any calculation
    EXPECT_EQ(market.risk_free->calls, 0);
}

TEST(FdmBlackScholesSolver, AFailedCalculationIsRetried) {
    Market market;
    // This process has fixed links and serves to build the problem; the solver gets the one below,
    // whose volatility can be unlinked.
    const auto process = GeneralizedBlackScholesProcess::make(
        Handle<Quote>(market.spot), Handle<YieldTermStructure>(market.dividend),
        Handle<YieldTermStructure>(market.risk_free), Handle<BlackVolTermStructure>(market.volatility));
    RelinkableHandle<BlackVolTermStructure> vol(market.volatility);
    const auto relinkable = GeneralizedBlackScholesProcess::make(Handle<Quote>(market.spot),
                                                                 Handle<YieldTermStructure>(market.dividend),
                                                                 Handle<YieldTermStructure>(market.risk_free), vol);
    const auto desc = vanilla_problem(*process, OptionType::Call, 100.0, EuropeanExercise(kToday + 365), 100, 50);
    const FdmBlackScholesSolver solver(relinkable, desc, kDouglas, 100.0);
    // The process holds a handle that shares its link with vol, so emptying vol here also empties
    // the volatility the solver is about to read.
    vol.link_to(nullptr);
    EXPECT_CORE_ERROR((void)solver.value_at(100.0), "empty Handle cannot be dereferenced");
    // The second call must fail in the same way. If the first failure had marked the result as
    // calculated, this query would read a rollback that was not completed.
    EXPECT_CORE_ERROR((void)solver.value_at(100.0), "empty Handle cannot be dereferenced");
    vol.link_to(market.volatility);
    // Restoring the link is enough for the same solver object to recover; the wide bound allows
    // for the coarse 100 by 50 grid.
    EXPECT_NEAR(solver.value_at(100.0), kCall, 2e-2);
}

}  // namespace
}  // namespace orvane
