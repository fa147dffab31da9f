/*
 * Supplies the simplex operations that do not depend on the objective's type: building the
 * starting points, stepping along a line, sorting, averaging and testing for convergence. order
 * must run first, because converged takes vertex 0 as the best and centroid leaves out the worst
 * by averaging only the first n.
 */
#include "optimize/nelder_mead.hpp"

#include <algorithm>
#include <cmath>

#include "optimize/vector_ops.hpp"

namespace orvane::opt::nelder_mead {

std::vector<std::vector<double>> starting_points(
    std::span<const double> x0, const std::optional<std::vector<std::vector<double>>>& initial_simplex) {
    if (initial_simplex) return *initial_simplex;
    std::vector<std::vector<double>> points;
    points.reserve(x0.size() + 1);
    points.emplace_back(x0.begin(), x0.end());
    for (std::size_t k = 0; k < x0.size(); ++k) {
        auto& p = points.emplace_back(x0.begin(), x0.end());
        // Scaling a zero would repeat x0 and flatten the simplex. x0 = (2, 0) gives (2, 0), (2.1,
        // 0) and (2, 0.00025).
        p[k] = x0[k] == 0.0 ? 0.00025 : 1.05 * x0[k];
    }
    return points;
}

void along(std::span<const double> from, std::span<const double> away, double t, std::span<double> out) {
    // A negative t moves towards away: from = 1, away = 3 and t = -0.5 give 2.
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = from[k] + (from[k] - away[k]) * t;
}

void order(std::vector<Vertex>& vertices) {
    // Insertion sort: stable, allocation-free, and linear on the nearly sorted
    // simplex left by one replacement.
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && total_less(vertices[j].value, vertices[j - 1].value)) {
            std::swap(vertices[j], vertices[j - 1]);
            --j;
        }
    }
}

void centroid(const std::vector<Vertex>& vertices, std::size_t n, std::span<double> out) {
    std::fill(out.begin(), out.end(), 0.0);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < out.size(); ++k) out[k] += vertices[j].point[k];
    const double count = static_cast<double>(n);
    for (double& v : out) v /= count;
}

bool converged(const std::vector<Vertex>& vertices, double xtol, double ftol) {
    // Covers n = 0, where the caller would otherwise read simplex[n - 1].
    if (vertices.size() <= 1) return true;
    const Vertex& best = vertices[0];
    for (std::size_t j = 1; j < vertices.size(); ++j) {
        const Vertex& v = vertices[j];
        // Two +inf values differ by NaN, which fails the test, so the search goes on.
        if (!(std::fabs(v.value - best.value) <= ftol)) return false;
        for (std::size_t k = 0; k < best.point.size(); ++k)
            if (!(std::fabs(v.point[k] - best.point[k]) <= xtol)) return false;
    }
    return true;
}

}  // namespace orvane::opt::nelder_mead
