/*
 * Turns a TimeUnit into fixed text through two parallel switches, one for full names and one for
 * suffixes; the views returned point at string literals, so they never dangle.
 */
#include "core/time/time_unit.hpp"

#include "support/fatal.hpp"

namespace orvane {

std::string_view time_unit_name(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Days: return "Days";
        case TimeUnit::Weeks: return "Weeks";
        case TimeUnit::Months: return "Months";
        case TimeUnit::Years: return "Years";
        case TimeUnit::Hours: return "Hours";
        case TimeUnit::Minutes: return "Minutes";
        case TimeUnit::Seconds: return "Seconds";
        case TimeUnit::Milliseconds: return "Milliseconds";
        case TimeUnit::Microseconds: return "Microseconds";
    }
    // Reached only by a value outside the enumerators, such as one cast from 9, since the cases
    // above cover them all.
    fatal("unknown time unit");
}

std::string_view time_unit_suffix(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Days: return "D";
        case TimeUnit::Weeks: return "W";
        case TimeUnit::Months: return "M";
        case TimeUnit::Years: return "Y";
        case TimeUnit::Hours: return "h";
        // Case matters here: lower-case m is minutes, upper-case M is months.
        case TimeUnit::Minutes: return "m";
        case TimeUnit::Seconds: return "s";
        case TimeUnit::Milliseconds: return "ms";
        case TimeUnit::Microseconds: return "us";
    }
    fatal("unknown time unit");
}

void display(std::string& out, TimeUnit unit) { out += time_unit_name(unit); }

}  // namespace orvane
