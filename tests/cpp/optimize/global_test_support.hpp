// Objectives and checks shared by the tests of the global methods.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "optimize/objective.hpp"
#include "optimize/outcome.hpp"
#include "optimize/problem.hpp"
#include "tests/cpp/optimize/opt_test_support.hpp"

namespace orvane::opt::global_test {

// (x0 - 0.3)^2 + (x1 + 0.2)^2 + ... : minimum 0 at (0.3, -0.2, 0.3, ...).
inline double shifted_sphere(std::span<const double> x) {
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Even indices are centred on 0.3 and odd ones on -0.2, so swapped coordinates give a
        // different value.
        const double d = x[i] - (i % 2 == 0 ? 0.3 : -0.2);
        sum += d * d;
    }
    return sum;
}

// Records every evaluated point and every report (whose x is not kept valid);
// the value comes from f.
struct Recording {
    std::function<double(std::span<const double>)> f = shifted_sphere;
    std::size_t stop_at = 0;  // the callback asks to stop at this nit (0: never)
    // One entry per call of value, in call order, which lets the checks compare its size with nfev
    // and its first entry with x0.
    std::vector<std::vector<double>> points = {};
    std::vector<IterationReport> reports = {};

    double value(std::span<const double> x) {
        // The point is stored before f runs, so a call that throws is still counted, and f can
        // read points.size() as the number of the current call, starting at 1.
        points.emplace_back(x.begin(), x.end());
        return f(x);
    }
    Flow callback(const IterationReport& r) {
        // Reports are kept for their scalar fields, such as fun. Reading x from a stored report
        // after the callback has returned is not allowed.
        reports.push_back(r);
        return r.nit == stop_at ? Flow::Stop : Flow::Continue;
    }
};

// Budgets by position (Common has no member defaults).
inline Common budgets(std::optional<std::size_t> maxiter = std::nullopt, std::optional<std::size_t> maxfev = std::nullopt,
                      std::optional<double> tol = std::nullopt) {
    return Common{maxiter, maxfev, tol};
}

// Derives from nothing, so a handler for std::exception would not catch it, and its code shows
// that the very object thrown by the objective came out of the run.
struct Thrown {
    int code;
};

// Two results are the same run: same counters, termination and bit-identical point and value.
inline void expect_identical(const Minimize& a, const Minimize& b) {
    EXPECT_EQ(a.nit, b.nit);
    EXPECT_EQ(a.nfev, b.nfev);
    EXPECT_EQ(a.njev, b.njev);
    EXPECT_EQ(a.termination, b.termination);
    // The sizes must agree before the loop indexes both points. A failed ASSERT leaves only this
    // helper, and the caller goes on.
    ASSERT_EQ(a.x.size(), b.x.size());
    // Comparing bits rather than values tells 0.0 from -0.0 and lets a NaN equal an identical NaN,
    // which == would not.
    for (std::size_t i = 0; i < a.x.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.x[i]), std::bit_cast<std::uint64_t>(b.x[i]));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.fun), std::bit_cast<std::uint64_t>(b.fun));
}

// Allocations made so far by this process (counted by the test binary's
// replacement of operator new, in test_global_search.cpp).
std::size_t allocation_count() noexcept;

// Counts the allocations between the ends of iterations 2 and `last`.
struct AllocationProbe {
    // Also serves as maxiter in the check that uses the probe, so the second sample falls on the
    // final iteration.
    std::size_t last = 40;
    // The baseline is taken at the end of iteration 2, so whatever is allocated during set-up and
    // the first two iterations is left out of the comparison.
    std::size_t at_second = 0;
    std::size_t after = 0;
    // Stores nothing, unlike Recording, whose growing vectors would allocate and spoil the count.
    double value(std::span<const double> x) { return shifted_sphere(x); }
    Flow callback(const IterationReport& r) {
        if (r.nit == 2) at_second = allocation_count();
        if (r.nit == last) after = allocation_count();
        return Flow::Continue;
    }
};

// What every global method must do, whatever its search rule. `run` is called
// as run(objective, problem, seed, common) and returns a Minimize.
template <class Run>
void check_run_frame(Run run) {
    // The start has the value 0.6^2 + 0.7^2 = 0.85, and the minimum (0.3, -0.2) lies well inside
    // the box, so no bound takes part in the convergence.
    const Problem square{{0.9, -0.9}, Bounds{{-1.0, -1.0}, {1.0, 1.0}}};
    {
        SCOPED_TRACE("converges on a 2-D quadratic");
        Recording objective;
        // The budgets are generous so that the run ends by converging and not by running out.
        const Minimize r = run(objective, square, 0, budgets(1000, 200000));
        EXPECT_EQ(r.termination, Termination::ConvergedXTol);
        EXPECT_TRUE(r.success);
        EXPECT_NEAR(r.x[0], 0.3, 1e-3);
        EXPECT_NEAR(r.x[1], -0.2, 1e-3);
        EXPECT_LT(r.fun, 1e-6);
        // Exact equality is intended: fun must be the value computed at the returned x, not one
        // that belongs to another point.
        EXPECT_EQ(r.fun, shifted_sphere(r.x));
        EXPECT_EQ(r.nfev, objective.points.size());
        EXPECT_EQ(r.njev, 0u);
        // One report per iteration, so the callback is not called for the evaluation of x0 alone.
        EXPECT_EQ(r.nit, objective.reports.size());
        EXPECT_EQ(objective.points.front(), square.x0);  // x0 is evaluated first
        // the callback sees the best point so far, never a worse one later
        for (std::size_t k = 1; k < objective.reports.size(); ++k)
            EXPECT_LE(objective.reports[k].fun, objective.reports[k - 1].fun);
    }
    {
        SCOPED_TRACE("every seed reproduces itself, 0 included");
        Recording a, b, c, d;
        // Thirty iterations keep the four runs short. Each run has its own Recording, so the point
        // lists can be compared whole.
        const Common few = budgets(30, std::nullopt);
        const Minimize r0 = run(a, square, 0, few);
        const Minimize r0_again = run(b, square, 0, few);
        const Minimize r1 = run(c, square, 1, few);
        const Minimize r1_again = run(d, square, 1, few);
        expect_identical(r0, r0_again);
        expect_identical(r1, r1_again);
        EXPECT_EQ(a.points, b.points);
        EXPECT_EQ(c.points, d.points);
        // Without this, a method that ignored its seed would pass the reproducibility checks
        // above.
        EXPECT_NE(a.points, c.points);
    }
    {
        SCOPED_TRACE("a fixed coordinate is never moved");
        // Coordinate 0 has equal bounds of 2.0, while coordinate 1 may move between 0 and 1.
        const Problem pinned{{2.0, 0.5}, Bounds{{2.0, 0.0}, {2.0, 1.0}}};
        Recording objective;
        const Minimize r = run(objective, pinned, 3, budgets(50, std::nullopt));
        ASSERT_FALSE(objective.points.empty());
        for (const auto& p : objective.points) EXPECT_EQ(p[0], 2.0);
        // Guards against an empty success: a method that evaluated nothing but x0 would also leave
        // coordinate 0 alone.
        bool second_moved = false;
        for (const auto& p : objective.points) second_moved |= p[1] != 0.5;
        EXPECT_TRUE(second_moved);
        EXPECT_EQ(r.x[0], 2.0);
    }
    {
        SCOPED_TRACE("all bounds equal: one evaluation");
        // With every coordinate fixed there is nothing to search, so the run evaluates x0 once and
        // reports convergence with no iteration and no callback.
        const Problem fixed{{1.0, -3.0}, Bounds{{1.0, -3.0}, {1.0, -3.0}}};
        Recording objective;
        const Minimize r = run(objective, fixed, 0, budgets());
        EXPECT_EQ(r.termination, Termination::ConvergedXTol);
        EXPECT_EQ(r.nit, 0u);
        EXPECT_EQ(r.nfev, 1u);
        EXPECT_EQ(r.x, fixed.x0);
        EXPECT_EQ(r.fun, shifted_sphere(fixed.x0));
        EXPECT_TRUE(objective.reports.empty());
    }
    {
        SCOPED_TRACE("maxfev 1");
        Recording objective;
        // Evaluating x0 spends the whole budget, yet the result must still carry that point and
        // name the budget as the reason.
        const Minimize r = run(objective, square, 0, budgets(std::nullopt, 1));
        EXPECT_EQ(r.termination, Termination::MaxEvaluations);
        EXPECT_EQ(r.nfev, 1u);
        EXPECT_EQ(objective.points.size(), 1u);
        EXPECT_EQ(r.x, square.x0);
        EXPECT_EQ(r.message, "maximum number of function evaluations reached");
    }
    {
        SCOPED_TRACE("maxiter");
        Recording objective;
        const Minimize r = run(objective, square, 0, budgets(3, std::nullopt));
        EXPECT_EQ(r.termination, Termination::MaxIterations);
        EXPECT_EQ(r.nit, 3u);
        EXPECT_EQ(objective.reports.size(), 3u);
    }
    {
        SCOPED_TRACE("the callback's stop wins on the last iteration");
        Recording objective;
        // The stop is requested at iteration 2, which is also maxiter, so both reasons to end hold
        // at once and Cancelled must be the one reported.
        objective.stop_at = 2;
        const Minimize r = run(objective, square, 0, budgets(2, std::nullopt));
        EXPECT_EQ(r.termination, Termination::Cancelled);
        EXPECT_EQ(r.nit, 2u);
    }
    {
        SCOPED_TRACE("NaN at x0");
        Recording objective;
        // The function is NaN where x[0] is 0.9, as it is at the start, and 1.0 elsewhere. The run
        // must give up after that single evaluation instead of moving on to finite points.
        objective.f = [](std::span<const double> x) { return x[0] == 0.9 ? std::nan("") : 1.0; };
        const Minimize r = run(objective, square, 0, budgets());
        EXPECT_EQ(r.termination, Termination::Nonfinite);
        EXPECT_EQ(r.nfev, 1u);
        EXPECT_EQ(r.x, square.x0);
        EXPECT_TRUE(std::isnan(r.fun));
    }
    {
        SCOPED_TRACE("an objective error ends the run unchanged");
        Recording objective;
        // The lambda refers back to the Recording that owns it, which therefore has to stay in
        // place during the run. Since value stores the point first, the size is 7 during the
        // seventh evaluation.
        objective.f = [&objective](std::span<const double> x) -> double {
            if (objective.points.size() == 7) throw Thrown{42};
            return shifted_sphere(x);
        };
        try {
            (void)run(objective, square, 0, budgets());
            // Reached only if the run swallowed the exception and returned normally.
            ADD_FAILURE() << "expected the objective's error";
        } catch (const Thrown& e) {
            EXPECT_EQ(e.code, 42);
        }
        // No evaluation may follow the one that threw.
        EXPECT_EQ(objective.points.size(), 7u);
    }
    {
        SCOPED_TRACE("budgets and box are checked before any evaluation");
        Recording objective;
        // One more than the largest accepted maxiter, so the limit itself is what is tested.
        EXPECT_INVALID((void)run(objective, square, 0, budgets(1000001)), InvalidKind::OutOfRange,
                       "maxiter must be between 1 and 1000000, found 1000001");
        const Problem unbounded{{0.0, 0.0}, std::nullopt};
        EXPECT_INVALID((void)run(objective, unbounded, 0, budgets()), InvalidKind::MissingBox,
                       "global optimization requires box bounds");
        // Both refused runs share this Recording, so an evaluation in either of them would show
        // here.
        EXPECT_TRUE(objective.points.empty());
    }
    {
        SCOPED_TRACE("no allocation between iterations");
        const Problem wide{{0.0, 0.0, 0.0, 0.0, 0.0}, Bounds{std::vector<double>(5, -5.0), std::vector<double>(5, 5.0)}};
        AllocationProbe probe;
        // The tiny tolerance of 1e-300 is there to keep convergence from ending the run before
        // iteration 40.
        const Minimize r = run(probe, wide, 0, budgets(probe.last, std::nullopt, 1e-300));
        EXPECT_EQ(r.nit, probe.last);
        // Both samples start at 0 and would be equal if never taken; the check on nit above shows
        // that the run got as far as iteration 40.
        EXPECT_EQ(probe.after, probe.at_second);
    }
}

}  // namespace orvane::opt::global_test
