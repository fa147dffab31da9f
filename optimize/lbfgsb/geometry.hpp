// The two stages of an L-BFGS-B model step (Byrd, Lu, Nocedal and Zhu 1995):
// the generalized Cauchy point along the projected steepest-descent path, and
// the direct primal minimisation of the model over the free variables.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "optimize/lbfgsb/compact.hpp"

namespace orvane::opt::lbfgsb {

// The box; entries may be infinite, lower <= upper.
struct Box {
    std::span<const double> lower;
    std::span<const double> upper;
};

struct CauchyPoint {
    explicit CauchyPoint(std::size_t n) : xc(n) { free.reserve(n); }

    std::vector<double> xc;
    // Indices with lower < xc < upper, increasing.
    std::vector<std::size_t> free;
};

// xc from the displacement z, fixed coordinates taking their recorded bound;
// false when a coordinate is not finite.
[[nodiscard]] bool point_on_path(std::span<const double> x, std::span<const double> z,
                                 std::span<const char> fixed, std::span<const double> fixed_value, const Box& box,
                                 CauchyPoint& out);

// Working storage for the model steps of one run, so that no step allocates.
class Geometry {
public:
    // Sized for n variables and up to `pairs` stored pairs; it grows with the
    // compact matrix beyond that.
    Geometry(std::size_t n, std::size_t pairs);

    // The first local minimiser of the model along P(x - t g); false when the
    // model is unusable (a product failed, a curvature was not positive).
    [[nodiscard]] bool generalized_cauchy(std::span<const double> x, std::span<const double> g, const Box& box,
                                          Compact& b, CauchyPoint& out);
    // The model's minimiser over the free variables of the Cauchy point,
    // truncated at the first bound it meets, into xbar; false when unusable.
    [[nodiscard]] bool primal_minimize(std::span<const double> x, std::span<const double> g,
                                       const CauchyPoint& cauchy, const Box& box, Compact& b,
                                       std::span<double> xbar);

private:
    std::vector<double> d_;
    std::vector<double> z_;
    std::vector<double> bd_;
    std::vector<double> bz_;
    std::vector<char> fixed_;
    std::vector<double> fixed_value_;
    std::vector<std::pair<double, std::size_t>> breakpoints_;
    std::vector<double> r_;
    std::vector<double> n_matrix_;
    std::vector<double> v_;
    std::vector<double> p_;
};

}  // namespace orvane::opt::lbfgsb
