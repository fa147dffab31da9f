/*
 * Splits a two-dimensional query into one-dimensional splines. The constructor fits one spline per
 * row, which stays fixed, and one across the rows, which value() refits for the x it is given.
 * Both directions use the same end conditions.
 */
#include "core/math/interpolations/bicubic_spline_interpolation.hpp"

#include <cmath>
#include <utility>

#include "core/error.hpp"

namespace orvane {

namespace bicubic_detail {

// Zero second derivative at both ends, with no monotonicity filter that would alter the slopes.
CubicSettings natural_spline() {
    CubicSettings s;
    s.approximation = CubicDerivativeApprox::Spline;
    s.left_condition = CubicBoundaryCondition::SecondDerivative;
    s.right_condition = CubicBoundaryCondition::SecondDerivative;
    s.left_value = 0.0;
    s.right_value = 0.0;
    s.monotonic = false;
    return s;
}

// The y axis is checked here before the rows: the x axis is the row splines' business.
std::vector<Real> checked_y(std::vector<Real> y, std::size_t rows) {
    ORV_REQUIRE(y.size() >= 2, "bicubic spline needs at least 2 y points, got {}", y.size());
    for (Real v : y) ORV_REQUIRE(std::isfinite(v), "y values must be finite, got {}", v);
    for (std::size_t i = 1; i < y.size(); ++i) ORV_REQUIRE(y[i - 1] < y[i], "y values must be strictly increasing");
    ORV_REQUIRE(rows == y.size(), "z must have one row per y node ({} rows vs {} y values)", rows, y.size());
    return y;
}

}  // namespace bicubic_detail

BicubicSpline::BicubicSpline(std::vector<Real> x, std::vector<Real> y, const std::vector<std::vector<Real>>& z)
    : GridInterpolation2D(std::move(x), bicubic_detail::checked_y(std::move(y), z.size())) {
    rows_.reserve(z.size());
    for (const auto& row : z) {
        rows_.push_back(CubicInterpolation::build(x_, row, bicubic_detail::natural_spline()));
        // Range checking is done once for the whole grid in value(); the rows must then answer
        // beyond their ends whenever the grid lets a query through.
        rows_.back().set_allow_extrapolation(true);
    }
    column_.resize(rows_.size());
    for (std::size_t j = 0; j < rows_.size(); ++j) column_[j] = rows_[j].value(x_.front());
    // The column at the first x node only serves to create across_ at its full size, so that
    // value() can call assign() on it.
    across_.emplace(CubicInterpolation::build(y_, column_, bicubic_detail::natural_spline()));
    across_->set_allow_extrapolation(true);
}

Real BicubicSpline::value(Real x, Real y) const {
    ORV_CHECK_GRID_RANGE(x, y);
    for (std::size_t j = 0; j < rows_.size(); ++j) column_[j] = rows_[j].value(x);
    // Must follow the loop above, since the spline across is fitted to the column just filled for
    // this x.
    across_->assign(y_, column_, bicubic_detail::natural_spline());
    return across_->value(y);
}

}  // namespace orvane
