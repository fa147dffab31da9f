/*
 * Covers how step conditions are combined: stopping times from several lists become one sorted
 * list without repeats, and the conditions run in turn on the same array. It also checks which
 * condition and stopping times the factory derives from European, Bermudan and American exercises,
 * with dates turned into year fractions from a reference date. The last test joins a snapshot to
 * an exercise and shows that the exercise runs first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/instruments/payoffs.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_american_step_condition.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_bermudan_step_condition.hpp"
#include "core/methods/finitedifferences/stepconditions/fdm_step_condition_composite.hpp"
#include "core/time/daycounters/actual365_fixed.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

// Exercise dates are offsets from this day; under Actual/365 an offset of 73 days is the time 73 /
// 365 = 0.2.
const Date kRef(1, Month::January, 2026);

std::vector<Real> times_of(const FdmStepConditionComposite& c) {
    return {c.stopping_times().begin(), c.stopping_times().end()};
}

// Appends its name to a shared trace when applied.
class Tracer final : public StepCondition {
public:
    Tracer(std::shared_ptr<std::string> trace, char name) : trace_(std::move(trace)), name_(name) {}
    void apply_to(Array& a, Real /*t*/) const override {
        *trace_ += name_;
        // Adds to what the previous condition left, so three tracers on one array must reach 3.0.
        a[0] += 1.0;
    }

private:
    std::shared_ptr<std::string> trace_;
    char name_;
};

struct CallOnLine {
    // Must stay ahead of the calculator, whose initialiser uses it.
    std::shared_ptr<const FdmMesher> mesher =
        std::make_shared<const FdmMesherComposite>(uniform_1d_mesher(5, 0.0, 4.0));
    std::shared_ptr<const FdmInnerValueCalculator> calculator = std::make_shared<const FdmCellAveragingInnerValue>(
        std::make_shared<const PlainVanillaPayoff>(OptionType::Call, 2.0), mesher, 0, false);
};

TEST(FdmStepConditionComposite, MergesSortsAndDeduplicatesStoppingTimes) {
    // 0.25 occurs in both lists and must come out once.
    const FdmStepConditionComposite composite({{0.5, 0.25}, {0.25, 1.0}}, {});
    EXPECT_EQ(times_of(composite), (std::vector<Real>{0.25, 0.5, 1.0}));

    // the total order puts -0 before +0; the two compare equal and the first stays
    const FdmStepConditionComposite zeros({{0.0, 0.3}, {-0.0, -1.0}}, {});
    const auto z = times_of(zeros);
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[0], -1.0);
    // Needed because -0.0 == 0.0 holds, so an equality check would pass whichever zero was kept.
    EXPECT_TRUE(std::signbit(z[1]));
    EXPECT_EQ(z[2], 0.3);
}

TEST(FdmStepConditionComposite, AppliesItsConditionsInOrder) {
    auto trace = std::make_shared<std::string>();
    const FdmStepConditionComposite composite(
        {}, {std::make_shared<Tracer>(trace, 'a'), std::make_shared<Tracer>(trace, 'b'),
             std::make_shared<Tracer>(trace, 'c')});
    Array a{0.0};
    composite.apply_to(a, 0.5);
    EXPECT_EQ(*trace, "abc");
    EXPECT_EQ(a[0], 3.0);
}

TEST(FdmStepConditionComposite, VanillaExerciseConditions) {
    const CallOnLine call;
    const DayCounter dc = Actual365Fixed::make();

    // Exercise at maturity alone calls for no work during the rollback, so both lists come back
    // empty.
    const EuropeanExercise european(kRef + 365);
    const auto none = FdmStepConditionComposite::vanilla_composite(european, call.mesher, call.calculator, kRef, dc);
    EXPECT_TRUE(none->conditions().empty());
    EXPECT_TRUE(none->stopping_times().empty());

    // Given out of order on purpose: 292, 73 and 146 days are 0.8, 0.2 and 0.4, and must come back
    // ascending in both the composite and its condition.
    const BermudanExercise bermudan({kRef + 292, kRef + 73, kRef + 146}, false);
    const auto b = FdmStepConditionComposite::vanilla_composite(bermudan, call.mesher, call.calculator, kRef, dc);
    EXPECT_EQ(times_of(*b), (std::vector<Real>{0.2, 0.4, 0.8}));
    ASSERT_EQ(b->conditions().size(), 1u);
    const auto* bc = dynamic_cast<const FdmBermudanStepCondition*>(b->conditions()[0].get());
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(std::vector<Real>(bc->exercise_times().begin(), bc->exercise_times().end()),
              (std::vector<Real>{0.2, 0.4, 0.8}));

    // The window opens after 73 days, hence the start time 0.2 below. Exercise then applies at
    // whatever step follows, so no stopping time is requested.
    const auto american_exercise = AmericanExercise::over(kRef + 73, kRef + 365);
    const auto a = FdmStepConditionComposite::vanilla_composite(american_exercise, call.mesher, call.calculator, kRef, dc);
    EXPECT_TRUE(a->stopping_times().empty());
    ASSERT_EQ(a->conditions().size(), 1u);
    const auto* ac = dynamic_cast<const FdmAmericanStepCondition*>(a->conditions()[0].get());
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ac->start_time(), 0.2);
}

TEST(FdmStepConditionComposite, JoinedSnapshotSeesTheExercisedValues) {
    const CallOnLine call;
    const BermudanExercise bermudan({kRef + 73, kRef + 146}, false);
    const auto exercise =
        FdmStepConditionComposite::vanilla_composite(bermudan, call.mesher, call.calculator, kRef, Actual365Fixed::make());
    // Shares the time 0.2 with the first exercise date, so the joined list holds it once and both
    // conditions act in the same call.
    const auto snapshot = std::make_shared<const FdmSnapshotCondition>(0.2);
    const auto joined = FdmStepConditionComposite::join_conditions(snapshot, exercise);
    EXPECT_EQ(times_of(*joined), (std::vector<Real>{0.2, 0.4}));
    ASSERT_EQ(joined->conditions().size(), 2u);
    // The snapshot is the first argument of the join but the last condition to run.
    EXPECT_EQ(joined->conditions()[1].get(), snapshot.get());

    // The call pays 1 and 2 at the last two points, so exercise lifts 0.5 and 1.5 to those. A
    // snapshot taken before it would have stored 0.5 and 1.5 instead.
    Array a{0.0, 0.0, 0.0, 0.5, 1.5};
    joined->apply_to(a, 0.2);
    EXPECT_EQ(snapshot->values(), (Array{0.0, 0.0, 0.0, 1.0, 2.0}));
}

}  // namespace
}  // namespace orvane
