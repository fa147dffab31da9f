// Exercise schedules of options: European (one date), American (a window
// between two dates) and Bermudan (a list of dates). Shared behind the
// Exercise interface.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/time/date.hpp"

namespace orvane {

enum class ExerciseType : std::int32_t {
    American = 0,
    Bermudan = 1,
    European = 2,
};

class Exercise {
public:
    virtual ~Exercise() = default;
    [[nodiscard]] virtual ExerciseType exercise_type() const = 0;
    // The exercise dates in ascending order; never empty.
    [[nodiscard]] virtual std::span<const Date> dates() const = 0;
    // The last exercise date.
    [[nodiscard]] Date last_date() const { return dates().back(); }
    // Whether the payoff is paid at expiry rather than at exercise.
    [[nodiscard]] virtual bool payoff_at_expiry() const { return false; }

protected:
    Exercise() = default;
    Exercise(const Exercise&) = default;
    Exercise& operator=(const Exercise&) = default;
};

class EuropeanExercise final : public Exercise {
public:
    explicit EuropeanExercise(Date date) noexcept : date_(date) {}
    [[nodiscard]] ExerciseType exercise_type() const override { return ExerciseType::European; }
    [[nodiscard]] std::span<const Date> dates() const override { return {&date_, 1}; }

private:
    Date date_;
};

class AmericanExercise final : public Exercise {
public:
    // Exercise over [earliest, latest], payoff at exercise. Throws CoreError
    // "earliest > latest exercise date" when latest < earliest.
    [[nodiscard]] static AmericanExercise over(Date earliest, Date latest);
    // Exercise from 1 January 1901 through `latest`. Throws CoreError
    // "earliest > latest exercise date" when latest is before that date
    // (the null date included).
    [[nodiscard]] static AmericanExercise until(Date latest, bool payoff_at_expiry);

    [[nodiscard]] ExerciseType exercise_type() const override { return ExerciseType::American; }
    // [earliest, latest]
    [[nodiscard]] std::span<const Date> dates() const override { return dates_; }
    [[nodiscard]] bool payoff_at_expiry() const override { return payoff_at_expiry_; }
    [[nodiscard]] Date earliest() const noexcept { return dates_[0]; }
    [[nodiscard]] Date latest() const noexcept { return dates_[1]; }

private:
    AmericanExercise(Date earliest, Date latest, bool payoff_at_expiry) noexcept
        : dates_{earliest, latest}, payoff_at_expiry_(payoff_at_expiry) {}
    std::array<Date, 2> dates_;
    bool payoff_at_expiry_;
};

class BermudanExercise final : public Exercise {
public:
    // Sorts the dates ascending, keeping duplicates. Throws CoreError
    // "no exercise date given" for an empty list.
    BermudanExercise(std::vector<Date> dates, bool payoff_at_expiry);

    [[nodiscard]] ExerciseType exercise_type() const override { return ExerciseType::Bermudan; }
    [[nodiscard]] std::span<const Date> dates() const override { return dates_; }
    [[nodiscard]] bool payoff_at_expiry() const override { return payoff_at_expiry_; }

private:
    std::vector<Date> dates_;
    bool payoff_at_expiry_;
};

}  // namespace orvane
