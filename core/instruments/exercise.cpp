/*
 * Builds the American and Bermudan exercise schedules and refuses bad dates up front, so the first
 * and last entries of dates() can be read as the window's ends without further checks.
 */
#include "core/instruments/exercise.hpp"

#include <algorithm>
#include <utility>

#include "core/error.hpp"

namespace orvane {

AmericanExercise AmericanExercise::over(Date earliest, Date latest) {
    // Equal dates pass, which gives a window of a single day.
    ORV_REQUIRE(!(latest < earliest), "earliest > latest exercise date");
    return AmericanExercise(earliest, latest, false);
}

AmericanExercise AmericanExercise::until(Date latest, bool payoff_at_expiry) {
    ORV_REQUIRE(latest.serial_number() >= Date::MIN_SERIAL, "earliest > latest exercise date");
    return AmericanExercise(Date::from_serial(Date::MIN_SERIAL), latest, payoff_at_expiry);
}

BermudanExercise::BermudanExercise(std::vector<Date> dates, bool payoff_at_expiry)
    : dates_(std::move(dates)), payoff_at_expiry_(payoff_at_expiry) {
    // Tests the member, because the parameter has already been moved from.
    ORV_REQUIRE(!dates_.empty(), "no exercise date given");
    std::sort(dates_.begin(), dates_.end());
}

}  // namespace orvane
