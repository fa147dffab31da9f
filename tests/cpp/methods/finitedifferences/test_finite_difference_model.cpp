#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/interrupt.hpp"
#include "core/methods/finitedifferences/finite_difference_model.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

// Records every step as (start, dt) and every condition call as its time.
struct Log {
    std::vector<std::pair<Real, Real>> steps;
    std::vector<Real> conditions;
};

class RecordingScheme {
public:
    explicit RecordingScheme(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void set_step(Real dt) { dt_ = dt; }
    void step(Array& /*a*/, Real t) { log_->steps.emplace_back(t, dt_); }

private:
    std::shared_ptr<Log> log_;
    Real dt_ = 0.0;
};

class RecordingCondition final : public StepCondition {
public:
    explicit RecordingCondition(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void apply_to(Array& /*a*/, Real t) const override { log_->conditions.push_back(t); }

private:
    std::shared_ptr<Log> log_;
};

// The step ends, start - dt, of a rollback.
std::vector<Real> ends(const Log& log) {
    std::vector<Real> out;
    for (const auto& [t, dt] : log.steps) out.push_back(t - dt);
    return out;
}

Log roll(std::vector<Real> stopping, Real from, Real to, std::size_t steps) {
    auto log = std::make_shared<Log>();
    FiniteDifferenceModel<RecordingScheme> model(RecordingScheme(log), stopping);
    const RecordingCondition condition(log);
    Array a{0.0};
    model.rollback(a, from, to, steps, &condition);
    return *log;
}

void expect_times(const std::vector<Real>& actual, const std::vector<Real>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-15) << "at " << i;
}

TEST(FiniteDifferenceModel, LandsOnStoppingTimes) {
    const Log log = roll({0.3}, 1.0, 0.0, 4);
    expect_times(ends(log), {0.75, 0.5, 0.3, 0.25, 0.0});
    expect_times(log.conditions, {0.75, 0.5, 0.3, 0.25, 0.0});
    // the step is cut at the stopping time and the regular step restored after
    EXPECT_NEAR(log.steps[2].second, 0.2, 1e-15);
    EXPECT_NEAR(log.steps[3].second, 0.05, 1e-15);
    EXPECT_NEAR(log.steps[4].second, 0.25, 1e-15);
    EXPECT_EQ(log.steps[4].first, 0.25);
}

TEST(FiniteDifferenceModel, StoppingTimesAtTheEndsAndOnTheGrid) {
    // at `from`: the condition once before the first step; at `to` and on a
    // grid time: no extra step
    const Log log = roll({1.0, 0.5, 0.0}, 1.0, 0.0, 4);
    expect_times(ends(log), {0.75, 0.5, 0.25, 0.0});
    expect_times(log.conditions, {1.0, 0.75, 0.5, 0.25, 0.0});

    // several stopping times inside one step, unsorted and repeated
    const Log many = roll({0.6, 0.55, 0.6, -0.2, 3.0}, 1.0, 0.0, 2);
    expect_times(ends(many), {0.6, 0.55, 0.5, 0.0});
    expect_times(many.conditions, {0.6, 0.55, 0.5, 0.0});
}

TEST(FiniteDifferenceModel, SnapsTheLastStepOntoTheTarget) {
    // ten steps of 0.1 accumulate rounding; the last one ends exactly at 0
    const Log log = roll({}, 1.0, 0.0, 10);
    ASSERT_EQ(log.steps.size(), 10u);
    EXPECT_EQ(log.conditions.back(), 0.0);
    for (std::size_t i = 0; i + 1 < log.conditions.size(); ++i)
        EXPECT_NEAR(log.conditions[i], 1.0 - 0.1 * static_cast<Real>(i + 1), 1e-15);
    // a stopping time closer to the target than the snap distance is still
    // visited, with the final step landing on the target
    const Log near = roll({1e-9}, 1.0, 0.0, 2);
    expect_times(near.conditions, {0.5, 1e-9, 0.0});
}

TEST(FiniteDifferenceModel, WithoutConditionOrSteps) {
    auto log = std::make_shared<Log>();
    FiniteDifferenceModel<RecordingScheme> model(RecordingScheme(log), std::vector<Real>{0.3});
    Array a{0.0};
    model.rollback(a, 1.0, 0.0, 4, nullptr);
    EXPECT_EQ(log->steps.size(), 5u);
    EXPECT_TRUE(log->conditions.empty());

    const Log none = roll({1.0}, 1.0, 0.0, 0);
    EXPECT_TRUE(none.steps.empty());
    expect_times(none.conditions, {1.0});
}

TEST(FiniteDifferenceModel, RefusesToRollForward) {
    auto log = std::make_shared<Log>();
    FiniteDifferenceModel<RecordingScheme> model(RecordingScheme(log), std::vector<Real>{});
    Array a{0.0};
    EXPECT_CORE_ERROR(model.rollback(a, 0.0, 1.0, 4, nullptr), "trying to roll back from 0 to 1");
    EXPECT_CORE_ERROR(model.rollback(a, 0.25, std::nan(""), 4, nullptr), "trying to roll back from 0.25 to NaN");
    EXPECT_TRUE(log->steps.empty());
}

int g_polls = 0;

TEST(FiniteDifferenceModel, PollsBetweenStepsAboutEvery16kPointUpdates) {
    struct Case {
        std::size_t points;
        std::size_t steps;
        int polls;
    };
    // 2^14 / (points + 1) steps between polls, at least one: small grids
    // poll every few thousand steps, large ones at every step
    const Case cases[] = {{3, 100'000, 24}, {1000, 1000, 62}, {1u << 14, 7, 7}, {1u << 20, 3, 3}};
    set_interrupt_hook([] { ++g_polls; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        g_polls = 0;
        auto log = std::make_shared<Log>();
        FiniteDifferenceModel<RecordingScheme> model(RecordingScheme(log), std::vector<Real>{});
        Array a{std::vector<Real>(c.points, 0.0)};
        model.rollback(a, 1.0, 0.0, c.steps, nullptr);
        EXPECT_EQ(g_polls, c.polls);
    }
    // an interrupt ends the rollback at once, between two steps
    struct Interrupted {};
    set_interrupt_hook([] { throw Interrupted{}; });
    auto log = std::make_shared<Log>();
    FiniteDifferenceModel<RecordingScheme> model(RecordingScheme(log), std::vector<Real>{});
    Array a{std::vector<Real>(1u << 14, 0.0)};
    EXPECT_THROW(model.rollback(a, 1.0, 0.0, 1'000'000'000, nullptr), Interrupted);
    EXPECT_TRUE(log->steps.empty());
    set_interrupt_hook(nullptr);
}

}  // namespace
}  // namespace orvane
