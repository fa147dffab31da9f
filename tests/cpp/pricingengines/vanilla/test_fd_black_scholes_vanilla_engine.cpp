/*
 * Prices options on a finite-difference grid and compares the figures with closed forms, an
 * analytic engine, a binomial limit and stored bit patterns. A test builds a BlackScholesMarket,
 * hands its process to engine() and passes a payoff and an exercise to run, which returns optional
 * figures. The engine holds its latest results, which results_of reads back without pricing again.
 * A failed run or a changed quote leaves them empty, and several tests depend on that. Since one
 * engine often prices several options in turn, numbers needed later are copied out before the next
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "core/pricingengines/vanilla/analytic_european_engine.hpp"
#include "core/pricingengines/vanilla/fd_black_scholes_vanilla_engine.hpp"
#include "core/termstructures/volatility/black_variance_curve.hpp"
#include "core/termstructures/yield/zero_curve.hpp"
#include "tests/cpp/pricingengines/vanilla/vanilla_engine_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace fd_black_scholes_vanilla_engine_test {

using vanilla_testing::BlackScholesMarket;
using vanilla_testing::european;
using vanilla_testing::kExpiry;
using vanilla_testing::kToday;
using vanilla_testing::results_of;
using vanilla_testing::run;
using vanilla_testing::vanilla;

// The scheme that engine() uses when a test names none, so most figures here depend on it.
constexpr FdmSchemeDesc kDouglas{FdmSchemeType::Douglas, 0.5, 0.0};
constexpr FdmSchemeDesc kImplicitEuler{FdmSchemeType::ImplicitEuler, 0.0, 0.0};
// Closed-form values for spot and strike 100, a 5% rate, 20% volatility and one year without
// dividends. The pair satisfies parity: 10.450584 - 5.573526 = 4.877058 = 100 - 100 exp(-0.05).
constexpr Real kEuropeanCall = 10.450583572185567;
constexpr Real kEuropeanPut = 5.573526022256968;
constexpr Real kAmericanPut = 6.0904;  // binomial limit 6.09037

// Shares the market's process with the new engine, so a later change to a quote of that market
// reaches the engine too. The time grid comes before the space grid in the arguments, and damping
// steps are off unless asked for.
std::shared_ptr<FdBlackScholesVanillaEngine> engine(const BlackScholesMarket& market, std::size_t t_grid,
                                                    std::size_t x_grid, std::size_t damping = 0,
                                                    FdmSchemeDesc scheme = kDouglas) {
    return FdBlackScholesVanillaEngine::make(market.process, t_grid, x_grid, damping, scheme);
}

// The exercise window opens at kToday, so passing kToday as the date gives a window of zero
// length, which the zero-time test uses.
std::shared_ptr<const Exercise> american(Date date = kExpiry) {
    return std::make_shared<const AmericanExercise>(AmericanExercise::over(kToday, date));
}

// Convergence is checked as a strict fall of the error from 25 to 100 to 400 points in both
// directions, then as a bound on the finest grid. A scheme that stalls at a small error would fail
// the first check even if it met the second.
TEST(FdBlackScholesVanillaEngine, EuropeanValuesApproachTheClosedFormsAsTheGridGrows) {
    const BlackScholesMarket market;
    struct Case {
        OptionType type;
        Real exact;
    };
    for (const Case& c : {Case{OptionType::Call, kEuropeanCall}, Case{OptionType::Put, kEuropeanPut}}) {
        SCOPED_TRACE(c.type == OptionType::Call ? "call" : "put");
        // Large enough for the 25-point grid to pass its comparison, since no coarser grid
        // precedes it.
        Real previous_error = 1e9;
        for (const std::size_t n : {25U, 100U, 400U}) {
            SCOPED_TRACE(n);
            auto e = engine(market, n, n);
            const Real value = *run(*e, vanilla(c.type, 100.0), european()).npv;
            const Real error = std::abs(value - c.exact);
            EXPECT_LT(error, previous_error);
            previous_error = error;
        }
        // After the loop this holds the error of the 400-point grid.
        EXPECT_LT(previous_error, 2e-3);
    }
    // Put-call parity on one grid: C - P = S - K exp(-rT).
    auto e = engine(market, 200, 200);
    const auto& call = run(*e, vanilla(OptionType::Call, 100.0), european());
    // The call's value and delta are copied before the put runs on the same engine, so the parity
    // checks do not depend on what call holds afterwards.
    const Real c = *call.npv;
    const Real call_delta = *call.delta;
    const auto& put = run(*e, vanilla(OptionType::Put, 100.0), european());
    EXPECT_NEAR(c - *put.npv, 100.0 - 100.0 * std::exp(-0.05), 5e-3);
    // Differentiating parity by the spot gives a delta difference of exp(-qT), which is 1 without
    // dividends.
    EXPECT_NEAR(call_delta - *put.delta, 1.0, 1e-3);
    ASSERT_TRUE(put.theta.has_value());
    // Sensitivities the grid does not deliver stay empty instead of zero, so a caller has to test
    // them before reading.
    EXPECT_FALSE(put.vega.has_value());
    EXPECT_FALSE(put.rho.has_value());
    EXPECT_FALSE(put.dividend_rho.has_value());
    EXPECT_FALSE(put.error_estimate.has_value());
    EXPECT_TRUE(put.additional_results.empty());
}

// Both engines read the same process, so a difference can come only from the numerical method and
// not from the market data.
TEST(FdBlackScholesVanillaEngine, GreeksAgreeWithTheAnalyticEngine) {
    const BlackScholesMarket market;
    auto fd = engine(market, 400, 400);
    auto analytic = AnalyticEuropeanEngine::make(market.process);
    for (const OptionType type : {OptionType::Call, OptionType::Put}) {
        SCOPED_TRACE(type == OptionType::Call ? "call" : "put");
        const auto& a = run(*analytic, vanilla(type, 100.0), european());
        // Copied out of the analytic result so that the comparison below works on plain numbers.
        const Real delta = *a.delta, gamma = *a.gamma, theta = *a.theta;
        const auto& f = run(*fd, vanilla(type, 100.0), european());
        EXPECT_NEAR(*f.delta, delta, 1e-3);
        EXPECT_NEAR(*f.gamma, gamma, 1e-3);
        // Theta is per year and about -6.4 for the call, so 2e-2 is roughly 0.3% of it. That is
        // why its bound is wider than those for delta and gamma.
        EXPECT_NEAR(*f.theta, theta, 2e-2);
    }
}

// Two grids are enough to show convergence here, because the tolerance tightens tenfold between
// 100 and 800 points.
TEST(FdBlackScholesVanillaEngine, AmericanOptions) {
    const BlackScholesMarket market;
    for (const std::size_t n : {100U, 800U}) {
        SCOPED_TRACE(n);
        auto e = engine(market, n, n);
        const Real put = *run(*e, vanilla(OptionType::Put, 100.0), american()).npv;
        // The right of early exercise is worth about 6.09 - 5.57 = 0.52 here, far more than the
        // grid error, so a strict inequality holds even on the coarse grid.
        EXPECT_GT(put, kEuropeanPut);
        EXPECT_NEAR(put, kAmericanPut, n == 800U ? 2e-3 : 2e-2);
        // Without dividends early exercise of a call never pays.
        const Real call = *run(*e, vanilla(OptionType::Call, 100.0), american()).npv;
        EXPECT_NEAR(call, kEuropeanCall, n == 800U ? 1e-3 : 1e-2);
    }
    // Deep in the money the put is worth at least its intrinsic value.
    auto e = engine(market, 100, 100);
    // Spot 100 against strike 140 gives an intrinsic value of 40, the floor that early exercise
    // puts under the price.
    const Real deep = *run(*e, vanilla(OptionType::Put, 140.0), american()).npv;
    EXPECT_GE(deep, 40.0 - 1e-6) << std::setprecision(17) << deep;  // up to the spline's rounding
}

// Theta is reported unless one of the exercise dates is today. A date already past does not
// suppress it, as the seasoned case shows with kToday - 180 in its list.
TEST(FdBlackScholesVanillaEngine, BermudanTheta) {
    const BlackScholesMarket market;
    auto e = engine(market, 100, 100);
    struct Case {
        const char* label;
        std::vector<Date> dates;
        bool has_theta;
    };
    const std::vector<Case> cases{
        {"exercisable today", {kToday, kToday + 180, kExpiry}, false},
        {"future dates only", {kToday + 180, kExpiry}, true},
        {"seasoned", {kToday - 180, kToday + 180, kExpiry}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto& r = run(*e, vanilla(OptionType::Put, 100.0), std::make_shared<const BermudanExercise>(c.dates, false));
        ASSERT_TRUE(r.npv.has_value());
        // A Bermudan right lies between the European and the American one, so its price does too.
        // The upper bound gets 1e-2 of slack for the error of a 100 by 100 grid.
        EXPECT_GT(*r.npv, kEuropeanPut);
        EXPECT_LT(*r.npv, kAmericanPut + 1e-2);
        EXPECT_EQ(r.theta.has_value(), c.has_theta);
        EXPECT_TRUE(r.delta.has_value());
        EXPECT_TRUE(r.gamma.has_value());
    }
}

// Damping steps must not move the price out of the tolerance of the scheme they precede. Implicit
// Euler is first order in time, so it gets ten times the room of Douglas on the same 100 time
// steps.
TEST(FdBlackScholesVanillaEngine, DampingAndSchemes) {
    const BlackScholesMarket market;
    struct Case {
        const char* label;
        FdmSchemeDesc scheme;
        std::size_t damping;
        Real tolerance;
    };
    for (const Case& c : {Case{"douglas", kDouglas, 0, 5e-3}, Case{"douglas damped", kDouglas, 2, 5e-3},
                          Case{"implicit euler", kImplicitEuler, 0, 5e-2},
                          Case{"implicit euler damped", kImplicitEuler, 2, 5e-2}}) {
        SCOPED_TRACE(c.label);
        auto e = engine(market, 100, 200, c.damping, c.scheme);
        EXPECT_NEAR(*run(*e, vanilla(OptionType::Call, 100.0), european()).npv, kEuropeanCall, c.tolerance);
    }
}

// Zero time to expiry spans no grid: the option is its payoff at the spot,
// whatever its exercise, with the payoff's slope as delta.
TEST(FdBlackScholesVanillaEngine, ZeroTimeToExpiryPricesThePayoff) {
    const BlackScholesMarket market;
    auto e = engine(market, 50, 50);
    struct Case {
        OptionType type;
        // Both figures are compared exactly, which works because they come straight from the
        // payoff, as in 100 - 90 = 10, without passing through a grid.
        Real strike, value, delta;
    };
    // The last row sits on the payoff's kink, where the put's slope is -1 on one side and 0 on the
    // other. The expected delta is their midpoint, -0.5.
    const Case cases[] = {{OptionType::Call, 90.0, 10.0, 1.0},
                          {OptionType::Put, 110.0, 10.0, -1.0},
                          {OptionType::Call, 110.0, 0.0, 0.0},
                          {OptionType::Put, 100.0, 0.0, -0.5}};
    for (const Case& c : cases) {
        // European and American exercise must agree, as both reduce to the payoff when the expiry
        // is today.
        for (const auto& exercise : {european(kToday), american(kToday)}) {
            SCOPED_TRACE(::testing::Message() << "strike " << c.strike << " exercise "
                                              << static_cast<int>(exercise->exercise_type()));
            const OneAssetOptionResults r = run(*e, vanilla(c.type, c.strike), exercise);
            EXPECT_EQ(*r.npv, c.value);
            EXPECT_EQ(*r.delta, c.delta);
            EXPECT_EQ(*r.gamma, 0.0);
            // With no time left there is no rate of decay to report, so theta is empty while gamma
            // is a plain zero.
            EXPECT_FALSE(r.theta.has_value());
        }
    }
    // The spot is checked on this path as well, although no grid is built. The market is const,
    // but the quote it points to can still be changed.
    market.spot->set_value(-1.0);
    EXPECT_CORE_ERROR((void)run(*e, vanilla(OptionType::Call, 100.0), european(kToday)),
                      "negative or null underlying given");
}

// A refused run must leave nothing readable behind, so the results are inspected between the
// failures.
TEST(FdBlackScholesVanillaEngine, Errors) {
    const BlackScholesMarket market;
    auto e = engine(market, 50, 50);
    EXPECT_CORE_ERROR((void)run(*e, vanilla(OptionType::Call, 100.0), nullptr), "no exercise given");
    EXPECT_CORE_ERROR((void)run(*e, nullptr, european()), "no payoff given");
    EXPECT_FALSE(results_of(*e).npv.has_value());
    // an expiry before the process's reference date is refused by its clock
    EXPECT_CORE_ERROR((void)run(*e, vanilla(OptionType::Call, 100.0), european(kToday - 1)),
                      "negative time (-0.0027397260273972603) given");
    // One day early is -1/365 = -0.0027397260273972603 years, the number quoted in the message
    // above. Neither value nor delta may survive the failure.
    EXPECT_FALSE(results_of(*e).npv.has_value());
    EXPECT_FALSE(results_of(*e).delta.has_value());
    // Zero is refused like a negative spot.
    market.spot->set_value(0.0);
    EXPECT_CORE_ERROR((void)run(*e, vanilla(OptionType::Call, 100.0), european()),
                      "negative or null underlying given");
}

// Built, such a grid would be granted page by page until the system killed the
// process; it must be refused before anything of it is allocated.
TEST(FdBlackScholesVanillaEngine, AGridBeyondThePhysicalMemoryIsAnAllocationFailure) {
    const BlackScholesMarket market;
    // The first size is one that can be counted but not held: 2^31 doubles take 16 GiB for a
    // single array. The second is the largest size_t, where converting the count to bytes would
    // wrap around unless the check allows for overflow.
    for (const std::size_t x_grid : {std::size_t{1} << 31, std::numeric_limits<std::size_t>::max()}) {
        SCOPED_TRACE(x_grid);
        // Making the engine must succeed even for these sizes, since a throw here would fail the
        // test. The refusal belongs to the run.
        auto e = engine(market, 10, x_grid);
        EXPECT_THROW((void)run(*e, vanilla(OptionType::Put, 100.0), american()), std::bad_alloc);
        EXPECT_FALSE(results_of(*e).npv.has_value());
        // the arguments are still checked first
        EXPECT_CORE_ERROR((void)run(*e, vanilla(OptionType::Put, 100.0), nullptr), "no exercise given");
    }
}

// Covers the path from a quote through the process to the engine: the change alone empties the
// results, and the next run prices at the new spot.
TEST(FdBlackScholesVanillaEngine, ProcessChangeResetsAndRecalculates) {
    const BlackScholesMarket market;
    auto e = engine(market, 100, 100);
    const Real before = *run(*e, vanilla(OptionType::Call, 100.0), european()).npv;
    market.spot->set_value(110.0);
    EXPECT_FALSE(results_of(*e).npv.has_value());
    const Real after = *run(*e, vanilla(OptionType::Call, 100.0), european()).npv;
    // A delta near 0.64 turns ten points of spot into about 6.4 of value, and convexity adds more,
    // so a rise of 5 shows that the new spot was used.
    EXPECT_GT(after, before + 5.0);
}

// Every value, delta, gamma and theta below is what the engine gave when it was
// written; the rollback's arithmetic has a fixed order, so any change to a
// bit here is a change of the numbers, not of their speed. The cases cover
// both schemes, damping, the three exercise kinds and coefficients that move
// from step to step (a zero curve and a variance curve).
TEST(FdBlackScholesVanillaEngine, ResultsArePinnedToTheLastBit) {
    const BlackScholesMarket flat;
    const BlackScholesMarket moving(100.0, 0.05, 0.03, 0.2);
    // Relinking here and for the volatility below replaces the flat 5% and 20% from the
    // constructor. Of its arguments, spot 100 and the 3% dividend yield stay in force.
    moving.risk_free.link_to(InterpolatedZeroCurve<Linear>::with_compounding(
        {kToday, kToday + 91, kToday + 365, kToday + 730}, {0.02, 0.03, 0.05, 0.06}, Actual365Fixed::make(),
        std::nullopt, Compounding::Continuous, Frequency::Annual));
    // Volatility falls from 0.3 to 0.2 over the first year, yet total variance still rises: 0.09 *
    // 91/365 = 0.0224, 0.0625 * 182/365 = 0.0312, then 0.04 at one year and 0.0968 at two.
    const std::vector<Date> vol_dates{kToday + 91, kToday + 182, kToday + 365, kToday + 730};
    const std::vector<Real> vols{0.3, 0.25, 0.2, 0.22};
    moving.volatility.link_to(BlackVarianceCurve::with_interpolator(kToday, vol_dates, vols, Actual365Fixed::make(),
                                                                    false, BlackVolTimeExtrapolation::FlatVolatility));
    struct Case {
        const char* label;
        // Points at flat or moving, which are locals of this test and outlive the table.
        const BlackScholesMarket* market;
        std::size_t t_grid, x_grid, damping;
        FdmSchemeDesc scheme;
        OptionType type;
        std::shared_ptr<const Exercise> exercise;
        Real npv, delta, gamma;
        std::optional<Real> theta;
    };
    const auto bermudan =
        std::make_shared<const BermudanExercise>(std::vector<Date>{kToday + 120, kToday + 240, kExpiry}, false);
    // Hexadecimal literals give the exact double with no decimal rounding. The first value,
    // 0x1.854a770c1051p+2, is about 6.0827, within 0.008 of the binomial limit 6.0904, and the
    // 250-point row comes closer with about 6.0878.
    const std::vector<Case> cases{
        {"american put 100", &flat, 100, 100, 0, kDouglas, OptionType::Put, american(), 0x1.854a770c1051p+2, -0x1.a49b414d21fafp-2, 0x1.7895923be434dp-6,
         -0x1.1ebe9215d08cbp+1},
        {"american put 250", &flat, 250, 250, 0, kDouglas, OptionType::Put, american(), 0x1.859dd3380f3c7p+2, -0x1.a4cde73715fcap-2, 0x1.7897a2ad99a98p-6,
         -0x1.1ec38b8b57454p+1},
        {"european call damped", &flat, 100, 200, 3, kDouglas, OptionType::Call, european(), 0x1.4e75cb14f195fp+3, 0x1.461c6c0fc850fp-1, 0x1.337e08d46f5f6p-6,
         -0x1.9ac73538eda26p+2},
        {"american put implicit damped", &flat, 60, 80, 2, kImplicitEuler, OptionType::Put, american(), 0x1.833e34ec295fdp+2,
         -0x1.a3f8bbb3bd283p-2, 0x1.7a4175761a67fp-6, -0x1.219a0b464d8e8p+1},
        {"bermudan put", &flat, 100, 120, 0, kDouglas, OptionType::Put, bermudan, 0x1.7a9e099b348d9p+2, -0x1.9aacf548864b6p-2, 0x1.6fb3e5b52f82cp-6, -0x1.184ae93229001p+1},
        {"moving american call", &moving, 120, 150, 0, kDouglas, OptionType::Call, american(), 0x1.14f3d500289ecp+3, 0x1.1fe88b1f8a278p-1,
         0x1.36fce32101b6cp-6, -0x1.f4baa1ab485dep+2},
        {"moving american put implicit", &moving, 90, 100, 1, kImplicitEuler, OptionType::Put, american(), 0x1.dbc4922d6339ep+2,
         -0x1.d0344a9591a91p-2, 0x1.593b64ccead5ep-6, -0x1.38eee2a2e561cp+3},
        {"moving bermudan put", &moving, 100, 100, 2, kDouglas, OptionType::Put, bermudan, 0x1.d584d02514319p+2, -0x1.ccb47fa73013fp-2, 0x1.57c60b0a2251ep-6,
         -0x1.382629623ede6p+3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto e = engine(*c.market, c.t_grid, c.x_grid, c.damping, c.scheme);
        const auto& r = run(*e, vanilla(c.type, 100.0), c.exercise);
        // A mismatch prints the new value in the table's own notation, so the bits can be compared
        // by eye or copied when the numbers are meant to change.
        EXPECT_EQ(*r.npv, c.npv) << std::hexfloat << *r.npv;
        EXPECT_EQ(*r.delta, c.delta) << std::hexfloat << *r.delta;
        EXPECT_EQ(*r.gamma, c.gamma) << std::hexfloat << *r.gamma;
        // Stops the test if just one side has a theta, since the lines below dereference both.
        ASSERT_EQ(r.theta.has_value(), c.theta.has_value());
        if (c.theta) {
            EXPECT_EQ(*r.theta, *c.theta) << std::hexfloat << *r.theta;
        }
    }
}

}  // namespace fd_black_scholes_vanilla_engine_test
}  // namespace orvane
