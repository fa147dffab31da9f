/*
 * Creates the two Python exercise classes over immutable core schedules. Each constructor
 * allocates its own core exercise behind a shared pointer to const, so the options built from a
 * Python object can hold the same schedule without seeing it change. Dates come in as values, and
 * the Bermudan accessor hands them back as a new list.
 */
#include "py/instruments/exercise.hpp"

#include <utility>
#include <vector>

#include "py/time/date.hpp"
#include "py/toolkit/toolkit.hpp"

namespace orvane::py {

namespace exercise_binding {

constexpr const char* EUROPEAN_DOC = R"(EuropeanExercise(date)
--

A single-date exercise schedule.

Build the exercise schedule.

Args:
    date (Date): The only exercise date.)";

constexpr const char* BERMUDAN_DOC = R"(BermudanExercise(dates)
--

A copied, sorted set of exercise dates. Duplicate dates are retained.

Build an exercise schedule; an empty list raises OrvaneError.

The payoff is paid at exercise, not at the last date.

Args:
    dates (Sequence[Date]): The exercise dates, in any order.

Raises:
    OrvaneError: "no exercise date given" for an empty list.)";

constexpr const char* DATES_DOC = R"(dates($self)
--

Return a copy of the sorted exercise dates.

Returns:
    list[Date]: The dates in ascending order, duplicates included.)";

PyEuropeanExercise european_new(Date date) { return {std::make_shared<const EuropeanExercise>(date)}; }

PyBermudanExercise bermudan_new(std::vector<Date> dates) {
    // Moves the converted list into the core exercise; the false argument goes with the
    // docstring's promise of payment at exercise.
    return {std::make_shared<const BermudanExercise>(std::move(dates), false)};
}

std::vector<Date> dates(const PyBermudanExercise& self) {
    const auto sorted = self.inner->dates();
    // Copies the range into a new vector, so editing the returned Python list cannot disturb the
    // shared schedule.
    return {sorted.begin(), sorted.end()};
}

}  // namespace exercise_binding

PyTypeObject* PyEuropeanExercise::create_type() {
    namespace b = exercise_binding;
    return ClassBuilder<PyEuropeanExercise>(b::EUROPEAN_DOC).init<&b::european_new>().create();
}

PyTypeObject* PyBermudanExercise::create_type() {
    namespace b = exercise_binding;
    return ClassBuilder<PyBermudanExercise>(b::BERMUDAN_DOC)
        .init<&b::bermudan_new>()
        .method<&b::dates>(b::DATES_DOC)
        .create();
}

}  // namespace orvane::py
