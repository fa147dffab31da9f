/*
 * Checks how a valuation that fails during a root search becomes an error naming the trial value
 * and the reason. A ValuationObjective joins a pricer to a ValuationFailure: when the pricer
 * throws, the failure is kept and the solver receives NaN. On a non-finite value the objective is
 * asked to explain it, and a failure kept at that same trial raises its own message; otherwise the
 * solver's message stands. The error carries the source place handed over when the
 * ValuationFailure was made.
 */
#include "core/math/valuation_failure.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/math/solvers1d/brent.hpp"
#include "core/math/solvers1d/finite_difference_newton_safe.hpp"
#include "core/math/solvers1d/newton_safe.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

const Real nan = std::numeric_limits<Real>::quiet_NaN();

// The place given here differs from this file's path, so a test can tell whether an error kept the
// pricer's location or took that of the search.
CoreError pricer_error(const char* message) { return CoreError(message, "core/pricer.cpp", 7); }

// A pricer worth x - 3 that refuses every x in [from, to], and whose slope
// may refuse too.
struct Pricer {
    // Both ends of the interval refuse as well.
    Real from, to;
    bool slope_fails = false;
    Real value(Real x) const {
        if (x >= from && x <= to) throw pricer_error("no price here");
        return x - 3.0;
    }
    Real derivative(Real) const {
        if (slope_fails) throw pricer_error("no slope here");
        return 1.0;
    }
};

using Search = std::function<Real(ValuationObjective<Pricer>&)>;

TEST(ValuationFailure, EverySolverReportsThePricersReasonAndTheTrialValue) {
    struct Case {
        const char* name;
        // The refused interval picks the trial that fails: {-1, 0.5} catches the lower end 0,
        // {1.9, 2.1} the first step 1.5 + 0.5 = 2, and {3.5, 5} the upper end 4. In the slope row,
        // {10, 11} lies outside the bracket, so the values succeed and the derivative is what
        // throws.
        Pricer pricer;
        Search search;
        const char* message;
    };
    const Case cases[] = {
        {"Brent, bracketed: the lower end is valued first", {-1.0, 0.5},
         [](auto& f) { return Brent(100).solve_bracketed(f, 1e-12, 1.0, 0.0, 4.0); },
         "valuation at rate 0 failed: no price here"},
        {"Brent, bracketed: inside the bracket", {2.5, 2.9},
         [](auto& f) { return Brent(100).solve_bracketed(f, 1e-12, 2.75, 0.0, 4.0); },
         "valuation at rate 2.75 failed: no price here"},
        {"Brent, stepping: the guess", {1.0, 2.0},
         [](auto& f) { return Brent(100).solve(f, 1e-12, 1.5, 0.5); },
         "valuation at rate 1.5 failed: no price here"},
        {"Brent, stepping: a step out", {1.9, 2.1},
         [](auto& f) { return Brent(100).solve(f, 1e-12, 1.5, 0.5); },
         "valuation at rate 2 failed: no price here"},
        {"Newton-safe: the value", {-1.0, 0.5},
         [](auto& f) { return NewtonSafe(100).solve_bracketed(f, 1e-12, 1.0, 0.0, 4.0); },
         "valuation at rate 0 failed: no price here"},
        {"Newton-safe: the slope at the guess", {10.0, 11.0, true},
         [](auto& f) { return NewtonSafe(100).solve_bracketed(f, 1e-12, 1.0, 0.0, 4.0); },
         "valuation at rate 1 failed: no slope here"},
        {"finite-difference Newton-safe", {3.5, 5.0},
         [](auto& f) { return FiniteDifferenceNewtonSafe(100).solve_bracketed(f, 1e-12, 2.0, 0.0, 4.0); },
         "valuation at rate 4 failed: no price here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so each row works on a mutable copy of its pricer.
        Pricer pricer = c.pricer;
        // The place is held in a variable because its line is compared with the error's line
        // below.
        const SourcePlace search = ORV_HERE;
        ValuationFailure failure("rate", search);
        ValuationObjective objective(pricer, failure);
        try {
            (void)c.search(objective);
            // Without this, a search that returned normally would pass the test unnoticed.
            ADD_FAILURE() << "expected a failed valuation";
        } catch (const CoreError& e) {
            EXPECT_EQ(e.message(), c.message);
            // located at the search that failed, not where the pricer failed nor where the message is built
            EXPECT_EQ(std::string_view(e.file()), "tests/cpp/math/test_valuation_failure.cpp");
            EXPECT_EQ(e.line(), search.line);
        }
    }
}

TEST(ValuationFailure, ASearchAwayFromTheFailuresSolves) {
    Pricer pricer{-10.0, -5.0};
    ValuationFailure failure("rate", ORV_HERE);
    // The value at the guess is 1 - 3 = -2, so the search moves up towards 3 and away from the
    // refused interval below zero; failed() then confirms that nothing was kept.
    EXPECT_NEAR(Brent(100).solve(ValuationObjective(pricer, failure), 1e-12, 1.0, 0.5), 3.0, 1e-12);
    EXPECT_FALSE(failure.failed());
}

TEST(ValuationFailure, ANonFiniteValueWithoutAnErrorKeepsTheSolversMessage) {
    // the pricer returns NaN itself: nothing to name but the value
    auto nan_pricer = [](Real x) { return x < 2.0 ? x - 3.0 : nan; };
    ValuationFailure failure("rate", ORV_HERE);
    // The upper end 4 is the trial that yields NaN, since the lambda returns it from 2 upwards.
    EXPECT_CORE_ERROR((void)Brent(100).solve_bracketed(ValuationObjective(nan_pricer, failure), 1e-12, 1.0, 0.0, 4.0),
                      "function value must be finite, got f(4) = NaN");
    // a failure kept at another trial does not explain this one
    failure.keep(2.5, pricer_error("no price here"));
    EXPECT_CORE_ERROR((void)Brent(100).solve_bracketed(ValuationObjective(nan_pricer, failure), 1e-12, 1.0, 0.0, 4.0),
                      "function value must be finite, got f(4) = NaN");
    // an objective that keeps its own failures (and bookkeeping) forwards the question
    struct Keeping {
        // A reference, so that what value() keeps is visible to explain_nonfinite() and to the
        // test.
        ValuationFailure& failure;
        Real value(Real x) {
            // keep() stores the reason for this trial and returns NaN, which is passed on to the
            // solver as the value.
            return x < 2.0 ? x - 3.0 : failure.keep(x, pricer_error("kept by the objective"));
        }
        // explain() throws if the kept failure belongs to x and otherwise returns, leaving the
        // solver to raise its own message.
        void explain_nonfinite(Real x) const { failure.explain(x); }
    } keeping{failure};
    EXPECT_CORE_ERROR_IN((void)Brent(100).solve_bracketed(keeping, 1e-12, 1.0, 0.0, 4.0),
                         "tests/cpp/math/test_valuation_failure.cpp",
                         "valuation at rate 4 failed: kept by the objective");
}

TEST(ValuationFailure, TheLatestFailureIsKept) {
    ValuationFailure failure("volatility", ORV_HERE);
    EXPECT_FALSE(failure.failed());
    EXPECT_TRUE(std::isnan(failure.keep(0.1, pricer_error("first"))));
    (void)failure.keep(0.2, pricer_error("second"));
    // One failure is held at a time: keeping the one at 0.2 replaces the one at 0.1, which is no
    // longer recognised.
    EXPECT_TRUE(failure.failed_at(0.2));
    EXPECT_FALSE(failure.failed_at(0.1));
    EXPECT_EQ(failure.reason(), "second");
    EXPECT_EQ(failure.error().message(), "valuation at volatility 0.2 failed: second");
    EXPECT_NO_THROW(failure.explain(0.1));
    EXPECT_CORE_ERROR_IN(failure.explain(0.2), "tests/cpp/math/test_valuation_failure.cpp",
                         "valuation at volatility 0.2 failed: second");
    // value() keeps what the callable raises, and passes what it returns
    const auto price = [](Real v) -> Real {
        if (v > 1.0) throw pricer_error("too high");
        return 2.0 * v;
    };
    EXPECT_EQ(failure.value(price, 0.5), 1.0);
    // The exception does not leave value(): it comes back as NaN, and the failure at 1.5 takes the
    // place of the one at 0.2.
    EXPECT_TRUE(std::isnan(failure.value(price, 1.5)));
    EXPECT_EQ(failure.error().message(), "valuation at volatility 1.5 failed: too high");
}

}  // namespace
}  // namespace orvane
