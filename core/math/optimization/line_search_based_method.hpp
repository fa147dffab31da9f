// The minimisation loop shared by steepest descent and conjugate gradient.
#pragma once

#include <cstdint>

#include "core/math/optimization/end_criteria.hpp"

namespace orvane {

class LineSearch;
class Problem;

// How the next search direction follows from the last search.
enum class DirectionRule : std::uint8_t {
    SteepestDescent,  // -g
    FletcherReeves,   // -g + (|g|^2 / |g_old|^2) d_old
};

// Repeated line searches from the problem's current_value; reads
// max_iterations and function_epsilon. Throws the line search's CoreError,
// leaving the last accepted point in the problem.
EndCriteriaType line_search_based_minimize(Problem& problem, const EndCriteria& end_criteria,
                                           LineSearch& line_search, DirectionRule rule);

}  // namespace orvane
