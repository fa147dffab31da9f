/*
 * Checks the three exercise styles through their common view of sorted dates, last date, type and
 * payoff timing. European holds one date, American the two ends of a window, Bermudan a list. Each
 * factory or constructor rejects input that leaves no date to exercise on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/instruments/exercise.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace exercise_test {

Date exercise_date(int s) { return Date::from_serial(s); }
std::vector<Date> dates_of(const Exercise& e) { return {e.dates().begin(), e.dates().end()}; }

}  // namespace exercise_test

namespace {

using exercise_test::dates_of;
using exercise_test::exercise_date;

TEST(Exercise, EuropeanHasOneDate) {
    const std::shared_ptr<Exercise> e = std::make_shared<EuropeanExercise>(exercise_date(45000));
    EXPECT_EQ(e->exercise_type(), ExerciseType::European);
    EXPECT_EQ(dates_of(*e), std::vector<Date>{exercise_date(45000)});
    EXPECT_EQ(e->last_date(), exercise_date(45000));
    EXPECT_FALSE(e->payoff_at_expiry());
}

TEST(Exercise, AmericanOverAWindow) {
    const auto e = AmericanExercise::over(exercise_date(45000), exercise_date(45100));
    EXPECT_EQ(e.exercise_type(), ExerciseType::American);
    EXPECT_EQ(dates_of(e), (std::vector<Date>{exercise_date(45000), exercise_date(45100)}));
    EXPECT_EQ(e.last_date(), exercise_date(45100));
    EXPECT_FALSE(e.payoff_at_expiry());

    const auto same_day = AmericanExercise::over(exercise_date(45000), exercise_date(45000));
    EXPECT_EQ(same_day.earliest(), same_day.latest());
    // A one-day window is valid, so the check is strict: it fails once the start is even a day
    // after the end.
    EXPECT_CORE_ERROR((void)AmericanExercise::over(exercise_date(45001), exercise_date(45000)), "earliest > latest exercise date");
}

TEST(Exercise, AmericanUntilStartsOnTheFirstValidDate) {
    for (bool payoff : {false, true}) {
        const auto e = AmericanExercise::until(exercise_date(45000), payoff);
        // Serial 367 is the earliest date the library supports, used when no start is given.
        EXPECT_EQ(e.earliest().serial_number(), 367);
        EXPECT_EQ(e.latest(), exercise_date(45000));
        EXPECT_EQ(e.payoff_at_expiry(), payoff);
    }
    EXPECT_EQ(AmericanExercise::until(exercise_date(367), false).last_date(), exercise_date(367));
    // A null date sorts before serial 367, so it fails the ordinary window check and needs no test
    // of its own.
    EXPECT_CORE_ERROR((void)AmericanExercise::until(Date(), false), "earliest > latest exercise date");
}

TEST(Exercise, BermudanSortsItsDatesAndKeepsDuplicates) {
    // Unsorted input matters because the last date is expected to be the latest, 45300, though it
    // was passed first.
    const BermudanExercise e({exercise_date(45300), exercise_date(45100), exercise_date(45200), exercise_date(45100)}, true);
    EXPECT_EQ(e.exercise_type(), ExerciseType::Bermudan);
    EXPECT_EQ(dates_of(e), (std::vector<Date>{exercise_date(45100), exercise_date(45100), exercise_date(45200), exercise_date(45300)}));
    EXPECT_EQ(e.last_date(), exercise_date(45300));
    EXPECT_TRUE(e.payoff_at_expiry());
    EXPECT_CORE_ERROR(BermudanExercise({}, false), "no exercise date given");
}

TEST(Exercise, TypeValues) {
    // The numbers are pinned because reordering the enumerators would silently change any value
    // stored or passed as an integer.
    EXPECT_EQ(static_cast<int>(ExerciseType::American), 0);
    EXPECT_EQ(static_cast<int>(ExerciseType::Bermudan), 1);
    EXPECT_EQ(static_cast<int>(ExerciseType::European), 2);
}

}  // namespace
}  // namespace orvane
