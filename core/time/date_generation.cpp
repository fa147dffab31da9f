/*
 * Maps each date generation rule to its member name. The returned views point at string literals,
 * so they stay valid for the whole run.
 */
#include "core/time/date_generation.hpp"

#include "support/fatal.hpp"

namespace orvane {

std::string_view date_generation_name(DateGeneration rule) {
    switch (rule) {
        case DateGeneration::Backward: return "Backward";
        case DateGeneration::Forward: return "Forward";
        case DateGeneration::Zero: return "Zero";
        case DateGeneration::ThirdWednesday: return "ThirdWednesday";
        case DateGeneration::ThirdWednesdayInclusive: return "ThirdWednesdayInclusive";
        case DateGeneration::Twentieth: return "Twentieth";
        case DateGeneration::TwentiethIMM: return "TwentiethIMM";
        case DateGeneration::OldCDS: return "OldCDS";
        case DateGeneration::CDS: return "CDS";
        case DateGeneration::CDS2015: return "CDS2015";
    }
    // Reached only by a value outside the enumerators, such as one cast from an unchecked integer.
    fatal("unknown date generation rule");
}

void display(std::string& out, DateGeneration rule) { out += date_generation_name(rule); }

}  // namespace orvane
