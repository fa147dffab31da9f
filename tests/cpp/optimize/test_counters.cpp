/*
 * Pins down the bookkeeping of evaluations and iterations in Counters, without running an
 * optimizer. take_evaluation grants or refuses a function call against maxfev; end_iteration
 * counts an iteration, reports it to the objective's callback if there is one, and returns a
 * termination reason or nullopt to go on.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "optimize/counters.hpp"

namespace orvane::opt {
namespace counters_test {

// Records every report and stops when nit reaches stop_at.
struct Recorder {
    // nit is already 1 at the first report, so the default 0 matches none and the recorder lets
    // the run continue.
    std::size_t stop_at = 0;
    std::vector<IterationReport> reports;
    double value(std::span<const double>) { return 0.0; }
    Flow callback(const IterationReport& r) {
        reports.push_back(r);
        return r.nit == stop_at ? Flow::Stop : Flow::Continue;
    }
};

}  // namespace counters_test

namespace {

TEST(OptCounters, EvaluationBudget) {
    Counters c;
    c.maxfev = 2;
    EXPECT_TRUE(c.take_evaluation());
    EXPECT_TRUE(c.take_evaluation());
    EXPECT_FALSE(c.take_evaluation());
    // The refused request is not counted, so nfev stops at the budget.
    EXPECT_EQ(c.nfev, 2u);
    Counters unlimited;
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(unlimited.take_evaluation());
}

TEST(OptCounters, EndIterationReportsAndAppliesBudget) {
    counters_test::Recorder rec;
    Counters c;
    c.maxiter = 2;
    c.nfev = 5;
    c.njev = 1;
    const std::vector<double> x{1.0, 2.0};
    EXPECT_EQ(c.end_iteration(rec, x, 3.5), std::nullopt);
    // The iteration that exhausts maxiter is still reported before the run ends.
    EXPECT_EQ(c.end_iteration(rec, x, 3.0), std::optional(Termination::MaxIterations));
    ASSERT_EQ(rec.reports.size(), 2u);
    EXPECT_EQ(rec.reports[1].nit, 2u);
    EXPECT_EQ(rec.reports[1].nfev, 5u);
    EXPECT_EQ(rec.reports[1].njev, 1u);
    EXPECT_EQ(rec.reports[1].fun, 3.0);
    // The report views the caller's x without copying it, so a stored report is valid just as long
    // as that buffer.
    EXPECT_EQ(rec.reports[1].x.data(), x.data());
}

TEST(OptCounters, StopOnTheLastIterationIsCancelled) {
    counters_test::Recorder rec{.stop_at = 2, .reports = {}};
    Counters c;
    c.maxiter = 2;
    const std::vector<double> x{0.0};
    EXPECT_EQ(c.end_iteration(rec, x, 0.0), std::nullopt);
    // Both the callback and maxiter would end the run here, and the callback's stop takes
    // precedence.
    EXPECT_EQ(c.end_iteration(rec, x, 0.0), std::optional(Termination::Cancelled));
}

TEST(OptCounters, PlainFunctionObjectNeverStops) {
    // A lambda has no callback member, so end_iteration must accept such objectives and still
    // advance nit.
    auto f = [](std::span<const double>) { return 1.0; };
    Counters c;
    const std::vector<double> x{0.0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.end_iteration(f, x, 1.0), std::nullopt);
    EXPECT_EQ(c.nit, 10u);
}

}  // namespace
}  // namespace orvane::opt
