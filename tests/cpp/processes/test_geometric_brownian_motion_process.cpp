/*
 * Checks a geometric Brownian motion process through its public interface: which arguments the
 * factory accepts, what the one-step moments equal, and which inputs or results raise an error.
 * Each test builds a process with make and calls it through the returned pointer. The failure
 * tests are table driven, and each row compares the error text. Rows holding several bad arguments
 * fix the order of the checks, because only the first failing check may report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/processes/geometric_brownian_motion_process.hpp"
#include "core/time/date.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace geometric_brownian_motion_process_test {

constexpr Real kInf = std::numeric_limits<Real>::infinity();
constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

TEST(GeometricBrownianMotionProcess, ConstructionChecksStateDriftAndVolatilityInOrder) {
    struct Case {
        Real x0, mu, volatility;
        const char* error;  // null: accepted
    };
    // The order of the checks shows in rows with more than one bad value. A drift of -inf with
    // volatility -1.0 must report the drift, and a NaN state with a NaN drift must report the
    // state. Volatility -0.0 is accepted because it compares equal to zero, and a negative state
    // is allowed.
    const Case cases[] = {
        {1.0, 0.05, -0.0, nullptr},
        {-2.0, -0.05, 0.0, nullptr},
        {1.0, 0.05, -0.1, "volatility must be finite and nonnegative"},
        {1.0, 0.05, kInf, "volatility must be finite and nonnegative"},
        {1.0, 0.05, kNaN, "volatility must be finite and nonnegative"},
        {1.0, kNaN, 0.2, "drift rate must be finite"},
        {1.0, -kInf, -1.0, "drift rate must be finite"},
        {kInf, 0.05, 0.2, "initial state must be finite"},
        {kNaN, kNaN, -1.0, "initial state must be finite"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const Case& c = cases[i];
        if (c.error)
            EXPECT_CORE_ERROR((void)GeometricBrownianMotionProcess::make(c.x0, c.mu, c.volatility), c.error);
        else
            EXPECT_NO_THROW((void)GeometricBrownianMotionProcess::make(c.x0, c.mu, c.volatility));
    }
}

TEST(GeometricBrownianMotionProcess, MomentsAreEulerApproximationsKeepingTheSignOfTheState) {
    const auto process = GeometricBrownianMotionProcess::make(-2.0, 0.1, 0.3);
    EXPECT_EQ(process->x0(), -2.0);
    EXPECT_EQ(process->drift(0.0, -2.0), 0.1 * -2.0);
    EXPECT_EQ(process->diffusion(0.0, -2.0), 0.3 * -2.0);
    // The deviation is diffusion times sqrt(dt), 0.3 * -2 * 0.5 = -0.3, so it takes the sign of
    // the state and is not a magnitude. The variance squares the sign away: 0.36 * 0.25 = 0.09.
    EXPECT_DOUBLE_EQ(process->std_deviation(0.0, -2.0, 0.25), -0.3);
    EXPECT_DOUBLE_EQ(process->variance(0.0, -2.0, 0.25), 0.09);
    EXPECT_DOUBLE_EQ(process->expectation(0.0, -2.0, 0.25), -2.0 + 0.25 * -0.2);
    // The step is the expectation plus shock times deviation: -2.05 + 1.5 * -0.3 = -2.5. With a
    // shock of -10 the same sum is -2.05 + 3 = 0.95, which is the sign change tested next.
    EXPECT_DOUBLE_EQ(process->evolve(0.0, -2.0, 0.25, 1.5), -2.05 + 1.5 * -0.3);
    // a large shock carries the state across zero
    EXPECT_GT(process->evolve(0.0, -2.0, 0.25, -10.0), 0.0);
    // the defaults stay: additive apply, no dates
    EXPECT_EQ(process->apply(-2.0, 0.5), -1.5);
    EXPECT_CORE_ERROR((void)process->time(Date(1, Month::January, 2026)), "date/time conversion not supported");
}

TEST(GeometricBrownianMotionProcess, AZeroStepIsExact) {
    const auto process = GeometricBrownianMotionProcess::make(1.0, 0.05, 0.2);
    // Negative zero must pass the nonnegative check and behave just like a plain zero step.
    for (const Real dt : {0.0, -0.0}) {
        SCOPED_TRACE(::testing::Message() << "dt " << dt);
        EXPECT_EQ(process->expectation(0.0, 1.0, dt), 1.0);
        EXPECT_EQ(process->std_deviation(0.0, 1.0, dt), 0.0);
        EXPECT_EQ(process->variance(0.0, 1.0, dt), 0.0);
        EXPECT_EQ(process->evolve(0.0, 1.0, dt, 1.0), 1.0);
    }
}

TEST(GeometricBrownianMotionProcess, ArgumentsAreCheckedAsTimeStateStepShock) {
    const auto process = GeometricBrownianMotionProcess::make(1.0, 0.05, 0.2);
    using Call = std::function<Real()>;
    struct Case {
        const char* name;
        Call call;
        const char* error;
    };
    // The single-fault rows tie each argument to its message. The rows with several faults drop
    // one leading fault at a time, so together they prove the order time, state, step, shock.
    const Case cases[] = {
        {"drift at t = -1", [&] { return process->drift(-1.0, 1.0); }, "time must be finite and nonnegative"},
        {"diffusion at t = NaN", [&] { return process->diffusion(kNaN, 1.0); }, "time must be finite and nonnegative"},
        {"drift at x = inf", [&] { return process->drift(0.0, kInf); }, "state must be finite"},
        {"variance dt = -1", [&] { return process->variance(0.0, 1.0, -1.0); },
         "time step must be finite and nonnegative"},
        {"expectation dt = inf", [&] { return process->expectation(0.0, 1.0, kInf); },
         "time step must be finite and nonnegative"},
        {"std_deviation x0 = NaN before dt", [&] { return process->std_deviation(0.0, kNaN, -1.0); },
         "state must be finite"},
        // the shock is checked even when the step is empty
        {"evolve dt = 0, dw = inf", [&] { return process->evolve(0.0, 1.0, 0.0, kInf); }, "shock must be finite"},
        {"evolve dw = NaN", [&] { return process->evolve(0.0, 1.0, 0.5, kNaN); }, "shock must be finite"},
        {"evolve all bad", [&] { return process->evolve(-1.0, kInf, -1.0, kInf); },
         "time must be finite and nonnegative"},
        {"evolve state, step and shock bad", [&] { return process->evolve(0.0, kInf, -1.0, kInf); },
         "state must be finite"},
        {"evolve step and shock bad", [&] { return process->evolve(0.0, 1.0, -1.0, kInf); },
         "time step must be finite and nonnegative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CORE_ERROR((void)c.call(), c.error);
    }
    // Negative zero counts as a valid time, since the check compares values and not sign bits.
    EXPECT_NO_THROW((void)process->drift(-0.0, 1.0));
}

TEST(GeometricBrownianMotionProcess, NonfiniteResultsAreRefused) {
    // A drift and volatility of 10 let finite arguments leave the range of a double, which ends
    // near 1.8e308.
    const auto fast = GeometricBrownianMotionProcess::make(1.0, 10.0, 10.0);
    using Call = std::function<Real()>;
    struct Case {
        const char* name;
        Call call;
    };
    // Inputs here are finite, so the argument checks pass and the result check must fire. An
    // intermediate overflow counts too: with state 1e308 the drift is 1e309, although a step of
    // 1e-300 would bring the product back into range. With state 1e307 the drift is still finite
    // at 1e308, and only multiplying by 100 overflows.
    const Case cases[] = {
        {"drift overflows", [&] { return fast->drift(0.0, 1e308); }},
        {"diffusion overflows", [&] { return fast->diffusion(0.0, 1e308); }},
        {"expectation's drift overflows", [&] { return fast->expectation(0.0, 1e308, 1e-300); }},
        {"expectation overflows", [&] { return fast->expectation(0.0, 1e307, 100.0); }},
        {"variance overflows", [&] { return fast->variance(0.0, 1e200, 1.0); }},
        {"std_deviation overflows", [&] { return fast->std_deviation(0.0, 1e300, 1e20); }},
        {"evolve overflows through the shock", [&] { return fast->evolve(0.0, 1.0, 1.0, 1e308); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CORE_ERROR((void)c.call(), "process produced a nonfinite value");
    }
}

}  // namespace geometric_brownian_motion_process_test
}  // namespace orvane
