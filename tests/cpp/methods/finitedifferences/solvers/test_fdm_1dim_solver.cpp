/*
 * Checks the one-dimensional solver's queries in the coordinate x = ln(spot): value, space
 * derivatives and theta. A problem description and a Black-Scholes operator on the same grid go
 * into the solver, which rolls back and interpolates the result. Theta needs a snapshot shortly
 * after the valuation time, so much of the testing concerns where that snapshot falls when
 * exercise dates are past, present or very near. The remaining tests cover queries that must be
 * refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "core/methods/finitedifferences/operators/fdm_black_scholes_op.hpp"
#include "core/methods/finitedifferences/solvers/fdm_1dim_solver.hpp"
#include "tests/cpp/methods/finitedifferences/fd_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using fd_testing::kDouglas;
using fd_testing::kToday;
using fd_testing::Market;
using fd_testing::vanilla_problem;

// The operator is built on the description's own mesher, so its size matches the arrays that are
// rolled back. The strike passed here should agree with the one in the description's payoff; both
// default uses are at 100.
Fdm1DimSolver solver_for(const Market& market, const FdmSolverDesc& desc, Real strike = 100.0) {
    auto op = make_op_cell(std::make_unique<FdmBlackScholesOp>(desc.mesher, *market.process(), 0, strike));
    return Fdm1DimSolver(desc, kDouglas, std::move(op));
}

TEST(Fdm1DimSolver, ThetaSnapshotTime) {
    const Market market;
    const auto process = market.process();
    struct Case {
        std::string name;
        std::shared_ptr<Exercise> exercise;
        Real t_theta;
    };
    // The expected time is 0.99 of a day in these cases, even when the first date ahead is 100
    // days or a year away. The one-day European shows that the factor also keeps the snapshot
    // before maturity.
    const std::vector<Case> cases{
        {"American, one year", std::make_shared<AmericanExercise>(AmericanExercise::over(kToday, kToday + 365)),
         0.99 / 365.0},
        {"European, one year", std::make_shared<EuropeanExercise>(kToday + 365), 0.99 / 365.0},
        {"European, one day", std::make_shared<EuropeanExercise>(kToday + 1), 0.99 / 365.0},
        // a date already past is never reached by the rollback: the first
        // date still ahead places the snapshot
        {"Bermudan, one date past", std::make_shared<BermudanExercise>(
                                        std::vector<Date>{kToday - 30, kToday + 100, kToday + 365}, false),
         0.99 / 365.0},
        {"Bermudan, every date past but the last",
         std::make_shared<BermudanExercise>(std::vector<Date>{kToday - 60, kToday - 30, kToday + 365}, false),
         0.99 / 365.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto desc = vanilla_problem(*process, OptionType::Put, 100.0, *c.exercise, 50, 20);
        const Fdm1DimSolver solver = solver_for(market, desc);
        // Exact equality matters because the next check looks for the same floating-point value in
        // the list of stopping times.
        EXPECT_EQ(solver.theta_time(), c.t_theta);
        // the snapshot time is one of the joined stopping times
        const auto times = solver.conditions()->stopping_times();
        // The rollback has to land on the snapshot time to record it, so a time missing from this
        // list would leave theta without data.
        EXPECT_NE(std::find(times.begin(), times.end(), c.t_theta), times.end());
    }
}

TEST(Fdm1DimSolver, ShortMaturitiesTakeTheSnapshotJustBeforeMaturity) {
    const Market market;
    // an American exercise without stopping times, maturity 0.001 years
    auto desc = vanilla_problem(*market.process(), OptionType::Put, 100.0,
                                AmericanExercise::over(kToday, kToday + 365), 50, 20);
    // One day is about 0.00274 years, longer than this maturity. The maturity therefore sets the
    // limit and the snapshot moves to 0.00099.
    desc.maturity = 0.001;
    EXPECT_EQ(solver_for(market, desc).theta_time(), 0.99 * 0.001);
}

TEST(Fdm1DimSolver, ExerciseAtTheValuationTimeHasNoTheta) {
    const Market market;
    // A date equal to today gives a stopping time of exactly 0. Unlike a past date it is not
    // skipped, so it pulls the snapshot to 0 and leaves no time difference to form a theta from.
    const BermudanExercise exercise({kToday, kToday + 180, kToday + 365}, false);
    const auto desc = vanilla_problem(*market.process(), OptionType::Put, 100.0, exercise, 100, 50);
    const Fdm1DimSolver solver = solver_for(market, desc);
    EXPECT_EQ(solver.theta_time(), 0.0);
    const Real x = std::log(100.0);
    // The missing theta is reported as an empty optional, not as zero or an error, so callers have
    // to test it before use.
    EXPECT_FALSE(solver.theta_at(x).has_value());
    // exercise now: at least the payoff
    EXPECT_GE(solver.interpolate_at(std::log(90.0)), 10.0);
    EXPECT_GT(solver.interpolate_at(x), 0.0);
}

TEST(Fdm1DimSolver, SeasonedBermudanHasATheta) {
    // one exercise date a month in the past: the option must still value,
    // with a theta, exactly as if that date were not there
    const Market market;
    const auto process = market.process();
    const BermudanExercise seasoned({kToday - 30, kToday + 120, kToday + 240, kToday + 365}, false);
    const BermudanExercise fresh({kToday + 120, kToday + 240, kToday + 365}, false);
    // Both problems use the same 100 by 100 grid and maturity, so the past date is the only
    // difference between them and the results can be compared exactly.
    const Fdm1DimSolver with_past = solver_for(market, vanilla_problem(*process, OptionType::Put, 100.0, seasoned, 100, 100));
    const Fdm1DimSolver without = solver_for(market, vanilla_problem(*process, OptionType::Put, 100.0, fresh, 100, 100));

    const Real x = std::log(100.0);
    const auto theta = with_past.theta_at(x);
    // The assertion stops the test here if theta is empty, since the lines below dereference it.
    ASSERT_TRUE(theta.has_value());
    EXPECT_TRUE(std::isfinite(*theta));
    EXPECT_LT(*theta, 0.0);
    EXPECT_EQ(*theta, *without.theta_at(x));
    EXPECT_EQ(with_past.interpolate_at(x), without.interpolate_at(x));
    EXPECT_EQ(with_past.derivative_x(x), without.derivative_x(x));
}

TEST(Fdm1DimSolver, QueryErrors) {
    const Market market;
    const auto desc = vanilla_problem(*market.process(), OptionType::Call, 100.0, EuropeanExercise(kToday + 365), 50, 20);
    const Fdm1DimSolver solver = solver_for(market, desc);
    // NaN compares false with everything, so a plain range check could let it through; it is
    // tested beside both infinities on all four queries.
    for (const Real x : {std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::infinity(),
                         -std::numeric_limits<Real>::infinity()}) {
        SCOPED_TRACE(::testing::Message() << "x " << x);
        EXPECT_CORE_ERROR((void)solver.interpolate_at(x), "query coordinate must be finite");
        EXPECT_CORE_ERROR((void)solver.derivative_x(x), "query coordinate must be finite");
        EXPECT_CORE_ERROR((void)solver.derivative_xx(x), "query coordinate must be finite");
        EXPECT_CORE_ERROR((void)solver.theta_at(x), "query coordinate must be finite");
    }
    // outside the grid the spline refuses
    try {
        (void)solver.interpolate_at(std::log(1e6));
        ADD_FAILURE() << "expected a range error";
    } catch (const CoreError& e) {
        // Matching a single word leaves the rest of the message free to change.
        EXPECT_NE(e.message().find("extrapolation"), std::string::npos) << e.message();
    }

    // a grid of two directions
    auto two = desc;
    // The copy gets a grid of 5 by 3 points. The inner value calculator below has to be rebuilt
    // too, because it holds the mesher it evaluates on.
    two.mesher = std::make_shared<const FdmMesherComposite>(
        std::vector<Fdm1dMesher>{uniform_1d_mesher(5, 4.0, 5.0), uniform_1d_mesher(3, 0.0, 1.0)});
    two.calculator = std::make_shared<const FdmCellAveragingInnerValue>(
        std::make_shared<const PlainVanillaPayoff>(OptionType::Call, 100.0), two.mesher, 0, true);
    const Fdm1DimSolver flat = solver_for(market, two);
    // The query 4.5 lies inside the first direction's range of 4 to 5, so the refusal can only
    // concern the number of directions. Construction succeeded, which places the check in the
    // queries.
    EXPECT_CORE_ERROR((void)flat.interpolate_at(4.5), "one-dimensional solver requires a one-dimensional grid");
    EXPECT_CORE_ERROR((void)flat.theta_at(4.5), "one-dimensional solver requires a one-dimensional grid");
}

}  // namespace
}  // namespace orvane
