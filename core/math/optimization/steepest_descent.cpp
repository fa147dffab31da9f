/*
 * Runs the shared line-search minimisation with the steepest descent direction rule and this
 * object's line_search_.
 */
#include "core/math/optimization/steepest_descent.hpp"

#include "core/math/optimization/line_search_based_method.hpp"

namespace orvane {

EndCriteriaType SteepestDescent::minimize(Problem& problem, const EndCriteria& end_criteria) {
    return line_search_based_minimize(problem, end_criteria, line_search_, DirectionRule::SteepestDescent);
}

}  // namespace orvane
