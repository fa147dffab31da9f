// Piecewise cubic Hermite interpolation: on each segment the cubic through the
// two node values with the two node derivatives. The derivatives come from a
// local rule over neighbouring secant slopes or from a spline system with a
// boundary condition at each end, optionally passed through the Hyman
// monotonicity filter.
#pragma once

#include <span>
#include <vector>

#include "core/math/interpolations/interpolation.hpp"
#include "core/types.hpp"

namespace orvane {

// How the node derivatives are chosen.
enum class CubicDerivativeApprox {
    Parabolic = 0,       // local, three-point parabola
    Kruger = 1,          // local, harmonic mean of adjacent slopes
    FritschButland = 2,  // local, Fritsch-Butland weighted mean
    Harmonic = 3,        // local, weighted harmonic mean
    Akima = 4,           // local, Akima weights (at least 4 points)
    Spline = 5,          // global, tridiagonal system with boundary conditions
};

// The condition a spline meets at one end node.
enum class CubicBoundaryCondition {
    SecondDerivative = 0,  // second derivative equals the boundary value (0: natural spline)
    FirstDerivative = 1,   // first derivative equals the boundary value
    NotAKnot = 2,          // third derivative continuous at the second (second-to-last) node
    Lagrange = 3,          // first derivative of the cubic through the four nearest nodes
};

struct CubicSettings {
    Real left_value = 0.0;
    Real right_value = 0.0;
    CubicDerivativeApprox approximation = CubicDerivativeApprox::Kruger;
    CubicBoundaryCondition left_condition = CubicBoundaryCondition::SecondDerivative;
    CubicBoundaryCondition right_condition = CubicBoundaryCondition::SecondDerivative;
    bool monotonic = false;
};

class CubicInterpolation {
public:
    // Validates the nodes, computes the node derivatives (filtered when
    // monotonic), the coefficients and the node primitives; CoreError on
    // failure. A set-up over many nodes polls the interrupt hook every 2^15
    // nodes of each pass and lets whatever it throws pass.
    [[nodiscard]] static CubicInterpolation build(std::vector<Real> x, std::vector<Real> y,
                                                  const CubicSettings& settings);
    // Rebuilds over new nodes in the storage already held, so a rebuild over
    // no more nodes than before allocates nothing.
    // Same checks and messages as build; after a failure the object must be
    // rebuilt before it is read.
    void assign(std::span<const Real> x, std::span<const Real> y, const CubicSettings& settings);

    // The same nodes, approximation and monotonic flag under other boundary
    // conditions; keeps the extrapolation flag.
    [[nodiscard]] CubicInterpolation with_boundary_conditions(CubicBoundaryCondition left,
                                                              CubicBoundaryCondition right, Real left_value,
                                                              Real right_value) &&;

    [[nodiscard]] Real value(Real x) const {
        check(x);
        const std::size_t i = interpolation_detail::locate(x_, x);
        const Real t = x - x_[i];
        return y_[i] + t * (a_[i] + t * (b_[i] + t * c_[i]));
    }
    [[nodiscard]] Real derivative(Real x) const {
        check(x);
        const std::size_t i = interpolation_detail::locate(x_, x);
        const Real t = x - x_[i];
        return a_[i] + t * (2.0 * b_[i] + t * 3.0 * c_[i]);
    }
    [[nodiscard]] Real second_derivative(Real x) const {
        check(x);
        const std::size_t i = interpolation_detail::locate(x_, x);
        const Real t = x - x_[i];
        return 2.0 * b_[i] + t * 6.0 * c_[i];
    }
    // The signed integral from x0 to x.
    [[nodiscard]] Real primitive(Real x) const {
        check(x);
        const std::size_t i = interpolation_detail::locate(x_, x);
        const Real t = x - x_[i];
        return p_[i] + t * (y_[i] + t * (a_[i] / 2.0 + t * (b_[i] / 3.0 + t * c_[i] / 4.0)));
    }

    [[nodiscard]] std::span<const Real> x() const noexcept { return x_; }
    [[nodiscard]] std::span<const Real> y() const noexcept { return y_; }
    [[nodiscard]] const CubicSettings& settings() const noexcept { return settings_; }
    [[nodiscard]] bool allow_extrapolation() const noexcept { return allow_extrapolation_; }
    void set_allow_extrapolation(bool allow) noexcept { allow_extrapolation_ = allow; }

private:
    CubicInterpolation() = default;
    // The checks, node derivatives and coefficients over x_ and y_.
    void setup(const CubicSettings& settings);

    void check(Real x) const {
        ORV_CHECK_INTERPOLATION_RANGE(x, x_.front(), x_.back(), allow_extrapolation_);
    }

    std::vector<Real> x_;
    std::vector<Real> y_;
    std::vector<Real> a_;
    std::vector<Real> b_;
    std::vector<Real> c_;
    std::vector<Real> p_;  // primitive at each node
    // working storage of setup: segment widths, secant slopes, node derivatives
    std::vector<Real> h_;
    std::vector<Real> s_;
    std::vector<Real> d_;
    std::vector<Real> w_;  // the spline system
    CubicSettings settings_;
    bool allow_extrapolation_ = false;
};

// Kruger derivatives, not monotonic, natural boundary conditions.
struct Cubic {
    [[nodiscard]] CubicInterpolation interpolate(std::span<const Real> x, std::span<const Real> y) const;
    // Rebuilds `target` over the nodes in its own storage.
    void interpolate_into(CubicInterpolation& target, std::span<const Real> x, std::span<const Real> y) const;
};

}  // namespace orvane
