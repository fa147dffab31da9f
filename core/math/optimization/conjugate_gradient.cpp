/*
 * Delegates minimisation to the shared line-search routine, passing its own line search and fixing
 * the Fletcher-Reeves direction rule.
 */
#include "core/math/optimization/conjugate_gradient.hpp"

#include "core/math/optimization/line_search_based_method.hpp"

namespace orvane {

EndCriteriaType ConjugateGradient::minimize(Problem& problem, const EndCriteria& end_criteria) {
    return line_search_based_minimize(problem, end_criteria, line_search_, DirectionRule::FletcherReeves);
}

}  // namespace orvane
