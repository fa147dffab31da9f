/*
 * Exercises an option on a discretized asset over a short-rate lattice and checks at which levels
 * it takes the underlying's value. The underlying has to be initialised on the same lattice before
 * the option; from then on a rollback of the option moves both. The helper payoff makes exercise
 * visible in the values, so a whole exercise schedule reads as a list of booleans from the last
 * time down to 0.
 */
#include "core/methods/lattices/discretized_option.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/cpp/methods/lattices/lattice_test_support.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::discretized_option_test {

using lattice_test::hull_white_lattice;

// Worth 10 - t at every node whenever it fixes (its pre-adjustment): always
// more than a continuation carried back from a later time, so an exercise
// shows as the option being worth exactly 10 - t.
class Payoff final : public DiscretizedAsset {
public:
    void reset(std::size_t size) override { values_mut().assign(size, 0.0); }
    // Lies on none of the exercise times used here, so it can be recognised in the option's
    // mandatory times.
    [[nodiscard]] std::vector<Real> mandatory_times() const override { return {0.75}; }
    std::vector<Real> post_times;

protected:
    // Overwrites what the rollback brought back, so the underlying's value depends on the time
    // alone.
    void pre_adjust_values_impl() override { values_mut().assign(values().size(), 10.0 - time()); }
    void post_adjust_values_impl() override { post_times.push_back(time()); }
};

bool exercised(const DiscretizedOption& option) {
    // Exact comparison works because the underlying computes the same expression at the same time.
    for (Real v : option.values())
        if (v != 10.0 - option.time()) return false;
    return true;
}

// Rolls the option from 3.0 down to 0 level by level; true where it exercised.
std::vector<bool> exercise_pattern(ExerciseType type, std::vector<Real> times) {
    const auto lattice = hull_white_lattice(TimeGrid(3.0, 6));
    const auto underlying = std::make_shared<Payoff>();
    // Comes before the option's own initialisation, which refuses an underlying without this
    // lattice.
    underlying->initialize(lattice, 3.0);
    DiscretizedOption option(underlying, type, std::move(times));
    option.initialize(lattice, 3.0);
    // Read straight after initialisation, so an exercise at 3.0 must already have happened there.
    std::vector<bool> pattern{exercised(option)};
    for (int level = 5; level >= 0; --level) {
        option.rollback(0.5 * level);
        EXPECT_EQ(underlying->time(), option.time());
        pattern.push_back(exercised(option));
    }
    return pattern;  // at 3.0, 2.5, ..., 0
}

TEST(DiscretizedOption, ExercisesWhereItsExerciseAllows) {
    struct Case {
        const char* name;
        ExerciseType type;
        std::vector<Real> times;
        std::vector<bool> pattern;
    };
    // Patterns run over 3.0, 2.5, 2.0, 1.5, 1.0, 0.5, 0. The American window includes both its
    // ends, and the Bermudan time -0.1 has no effect. The European option takes 10 - 3 = 7 at 3.0;
    // at 2.5 the underlying is worth 7.5 while the option still carries back its 7, so it shows as
    // not exercised.
    const Case cases[] = {
        {"American [0.5, 2.0]", ExerciseType::American, {0.5, 2.0},
         {false, false, true, true, true, true, false}},
        {"Bermudan with a past date", ExerciseType::Bermudan, {-0.1, 1.0, 2.5},
         {false, true, false, false, true, false, false}},
        {"European", ExerciseType::European, {3.0}, {true, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exercise_pattern(c.type, c.times), c.pattern);
    }
}

TEST(DiscretizedOption, UnderlyingFinishesItsAdjustmentAfterTheExercise) {
    const auto lattice = hull_white_lattice(TimeGrid(3.0, 6));
    const auto underlying = std::make_shared<Payoff>();
    underlying->initialize(lattice, 3.0);
    DiscretizedOption option(underlying, ExerciseType::Bermudan, {1.0, 2.0});
    option.initialize(lattice, 3.0);
    option.rollback(0.0);
    // One rollback across the grid must complete the underlying's post-adjustment once at each of
    // the 7 levels, whether or not the option can exercise there.
    EXPECT_EQ(underlying->post_times, (std::vector<Real>{3.0, 2.5, 2.0, 1.5, 1.0, 0.5, 0.0}));
}

TEST(DiscretizedOption, MandatoryTimesSkipPastExercises) {
    const auto underlying = std::make_shared<Payoff>();
    const DiscretizedOption option(underlying, ExerciseType::Bermudan, {-0.5, -0.1, 0.0, 1.0, 2.5});
    // The underlying's times come first and the exercise times follow in their given order,
    // unsorted. Negative ones are dropped, but 0.0 stays.
    EXPECT_EQ(option.mandatory_times(), (std::vector<Real>{0.75, 0.0, 1.0, 2.5}));
}

TEST(DiscretizedOption, NeedsItsUnderlyingOnTheSameLattice) {
    const auto lattice = hull_white_lattice(TimeGrid(3.0, 6));
    // Built from an equal grid but a separate object: the check is for the same lattice, not for
    // one that looks the same.
    const auto other = hull_white_lattice(TimeGrid(3.0, 6));
    const auto underlying = std::make_shared<Payoff>();
    DiscretizedOption option(underlying, ExerciseType::European, {3.0});
    // The underlying has no lattice at all yet, which gives the same error as a different one.
    EXPECT_CORE_ERROR(option.initialize(lattice, 3.0), "option and underlying were initialized on different methods");
    underlying->initialize(other, 3.0);
    EXPECT_CORE_ERROR(option.initialize(lattice, 3.0), "option and underlying were initialized on different methods");
    underlying->initialize(lattice, 3.0);
    EXPECT_NO_THROW(option.initialize(lattice, 3.0));
}

TEST(DiscretizedOption, ExerciseIgnoresANaNSide) {
    // an underlying whose value is NaN at the first node and 4 elsewhere
    class Gappy final : public DiscretizedAsset {
    public:
        void reset(std::size_t size) override {
            values_mut().assign(size, 4.0);
            values_mut()[0] = std::numeric_limits<Real>::quiet_NaN();
        }
        [[nodiscard]] std::vector<Real> mandatory_times() const override { return {}; }
    };
    const auto lattice = hull_white_lattice(TimeGrid(1.0, 2));
    const auto underlying = std::make_shared<Gappy>();
    underlying->initialize(lattice, 1.0);
    DiscretizedOption option(underlying, ExerciseType::European, {1.0});
    option.initialize(lattice, 1.0);
    // The comparison with NaN is false, so the option keeps its starting 0 here, while at the next
    // node 4 beats 0 and is taken.
    EXPECT_EQ(option.values()[0], 0.0);
    EXPECT_EQ(option.values()[1], 4.0);
}

}  // namespace orvane::discretized_option_test
