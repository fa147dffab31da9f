/*
 * Searches for a minimum by moving n + 1 vertices in n dimensions, using cost values and no
 * gradients. minimize builds the start simplex around the problem's current value, then reflects,
 * stretches, contracts or shrinks it until it is small, the rounds run out or no feasible step is
 * left. extrapolate does the single-vertex moves and reports through factor as well as its return
 * value. It relies on vertices_, vertex_values_ and vertex_sum_ agreeing, and on trial_ being
 * sized, when it is called.
 */
#include "core/math/optimization/simplex.hpp"

#include <cmath>

#include "core/error.hpp"
#include "core/math/optimization/constraint.hpp"
#include "core/math/optimization/problem.hpp"
#include "support/assert.hpp"

namespace orvane {

namespace simplex_detail {

// Below this a step factor counts as vanished.
constexpr Real FACTOR_THRESHOLD = 2.220446049250313e-16;

// Mean distance of the vertices from their centroid.
Real simplex_size(const std::vector<Array>& vertices, const Array& vertex_sum) {
    // The centroid is vertex_sum / count, so the sum must match the vertices: 0 and 1 on a line
    // give centroid 0.5 and size 0.5.
    const Real count = static_cast<Real>(vertices.size());
    Real total = 0.0;
    for (const Array& vertex : vertices) {
        Real squares = 0.0;
        for (std::size_t i = 0; i < vertex.size(); ++i) {
            const Real d = vertex[i] - vertex_sum[i] / count;
            squares += d * d;
        }
        total += std::sqrt(squares);
    }
    return total / count;
}

void sum_vertices(const std::vector<Array>& vertices, Array& sum) {
    std::fill(sum.begin(), sum.end(), 0.0);
    for (const Array& vertex : vertices)
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += vertex[i];
}

}  // namespace simplex_detail

Simplex::Simplex(Real lambda) : lambda_(lambda) {
    ORV_ASSERT(std::isfinite(lambda) && lambda > 0.0, "lambda ({}) must be finite and positive", lambda);
}

Real Simplex::extrapolate(Problem& problem, std::size_t i_highest, Real& factor) {
    using simplex_detail::FACTOR_THRESHOLD;
    const Array& highest = vertices_[i_highest];
    const Real d = static_cast<Real>(vertices_.size() - 1);
    for (;;) {
        // vertex_sum_ includes the highest vertex, and f2 takes it out again. For two variables,
        // factor -1 gives f1 = 1 and f2 = 2, so the trial is the sum of the other two vertices
        // minus the highest, its mirror image.
        const Real f1 = (1.0 - factor) / d;
        const Real f2 = f1 - factor;
        for (std::size_t i = 0; i < trial_.size(); ++i) trial_[i] = vertex_sum_[i] * f1 - highest[i] * f2;
        // Halved before the test, so on leaving the loop factor is half of what trial_ was built
        // with; a feasible trial gets it doubled back below.
        factor *= 0.5;
        if (problem.constraint().test(trial_) || std::fabs(factor) <= FACTOR_THRESHOLD) break;
    }
    if (std::fabs(factor) <= FACTOR_THRESHOLD) return vertex_values_[i_highest];

    factor *= 2.0;
    const Real value = problem.value(trial_);
    if (value < vertex_values_[i_highest]) {
        vertex_values_[i_highest] = value;
        // highest refers to the vertex being replaced, so the sum must be adjusted before the copy
        // below overwrites it.
        for (std::size_t i = 0; i < trial_.size(); ++i) vertex_sum_[i] = (vertex_sum_[i] + trial_[i]) - highest[i];
        vertices_[i_highest] = trial_;
    }
    return value;
}

EndCriteriaType Simplex::minimize(Problem& problem, const EndCriteria& end_criteria) {
    using simplex_detail::FACTOR_THRESHOLD;
    problem.reset();

    const Array x0 = problem.current_value();
    ORV_REQUIRE(problem.constraint().test(x0), "initial guess {} is not in the feasible region", debug(x0));
    const std::size_t n = x0.size();
    ORV_REQUIRE(n != 0, "no variables given");
    const Real xtol = end_criteria.root_epsilon();

    // Vertex 0 stays at the start point; vertex i + 1 is moved along axis i only.
    vertices_.assign(n + 1, x0);
    Array direction = Array::with_size(n);
    for (std::size_t i = 0; i < n; ++i) {
        direction[i] = 1.0;
        (void)problem.constraint().update(vertices_[i + 1], direction, lambda_);
        direction[i] = 0.0;
    }
    vertex_values_ = Array::with_size(n + 1);
    for (std::size_t i = 0; i <= n; ++i) vertex_values_[i] = problem.value(vertices_[i]);
    vertex_sum_ = Array::with_size(n);
    trial_ = Array::with_size(n);

    EndCriteriaType end_type = EndCriteriaType::None;
    std::size_t iteration = 0;
    for (;;) {
        // Summed afresh each round because the shrink step changes vertices without updating
        // vertex_sum_.
        simplex_detail::sum_vertices(vertices_, vertex_sum_);

        // lowest, highest and next-highest vertex; ties keep the earlier index
        std::size_t i_lowest = 0, i_highest, i_next;
        // Costs (3, 5, 4) start with highest 1 and next 0; the scan then moves next to 2.
        if (vertex_values_[0] < vertex_values_[1]) {
            i_highest = 1;
            i_next = 0;
        } else {
            i_highest = 0;
            i_next = 1;
        }
        for (std::size_t i = 1; i <= n; ++i) {
            if (vertex_values_[i] > vertex_values_[i_highest]) {
                i_next = i_highest;
                i_highest = i;
            } else if (i != i_highest && vertex_values_[i] > vertex_values_[i_next]) {
                i_next = i;
            }
            if (vertex_values_[i] < vertex_values_[i_lowest]) i_lowest = i;
        }

        const Real size = simplex_detail::simplex_size(vertices_, vertex_sum_);
        ++iteration;
        // The count is raised before this test, so max_iterations of 1 returns the lowest starting
        // vertex without a move.
        if (size < xtol || iteration >= end_criteria.max_iterations()) {
            end_criteria.check_stationary_point(end_type);
            end_criteria.check_max_iterations(iteration, end_type);
            problem.set_current_value(vertices_[i_lowest]);
            problem.set_function_value(vertex_values_[i_lowest]);
            return end_type;
        }

        Real factor = -1.0;
        Real value = extrapolate(problem, i_highest, factor);
        // A factor still exactly -1 means the reflection was feasible without halving; factor 2
        // then doubles the vertex's distance from the centroid of the others.
        if (value <= vertex_values_[i_lowest] && factor == -1.0) {
            factor = 2.0;
            (void)extrapolate(problem, i_highest, factor);
        } else if (std::fabs(factor) > FACTOR_THRESHOLD && value >= vertex_values_[i_next]) {
            // Read after the reflection, which may have replaced the vertex, so the contraction is
            // measured against the current cost.
            const Real saved = vertex_values_[i_highest];
            factor = 0.5;
            value = extrapolate(problem, i_highest, factor);
            // A vanished factor returns the vertex's own cost, which equals saved; the second test
            // keeps that from passing for a failed contraction.
            if (value >= saved && std::fabs(factor) > FACTOR_THRESHOLD) {
                // shrink towards the lowest vertex; shrunk vertices stay untested
                for (std::size_t i = 0; i <= n; ++i) {
                    if (i == i_lowest) continue;
                    Array& vertex = vertices_[i];
                    for (std::size_t k = 0; k < n; ++k) vertex[k] = (vertex[k] + vertices_[i_lowest][k]) * 0.5;
                    vertex_values_[i] = problem.value(vertex);
                }
            }
        }
        if (std::fabs(factor) <= FACTOR_THRESHOLD) {
            problem.set_current_value(vertices_[i_lowest]);
            problem.set_function_value(vertex_values_[i_lowest]);
            return EndCriteriaType::StationaryFunctionValue;
        }
    }
}

}  // namespace orvane
