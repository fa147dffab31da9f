// Two-dimensional interpolation on a rectangular grid: x axis (columns), y
// axis (rows), z[j][i] the value at (x[i], y[j]). Surfaces hold it through the
// Interpolation2D interface; the concrete schemes are final, so calls on them
// (and through FlatExtrapolator2D) are direct.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/types.hpp"

namespace orvane {

class Interpolation2D {
public:
    virtual ~Interpolation2D() = default;

    // CoreError at a NaN coordinate, and outside the grid unless extrapolation is set.
    [[nodiscard]] virtual Real value(Real x, Real y) const = 0;
    [[nodiscard]] virtual Real x_min() const = 0;
    [[nodiscard]] virtual Real x_max() const = 0;
    [[nodiscard]] virtual Real y_min() const = 0;
    [[nodiscard]] virtual Real y_max() const = 0;
    // Inside the grid, whatever the extrapolation flag (false for NaN).
    [[nodiscard]] virtual bool is_in_range(Real x, Real y) const = 0;
    virtual void set_extrapolation(bool allow) = 0;
};

// The axes and the extrapolation flag of a grid scheme, with the shared range check.
class GridInterpolation2D : public Interpolation2D {
public:
    [[nodiscard]] Real x_min() const override { return x_.front(); }
    [[nodiscard]] Real x_max() const override { return x_.back(); }
    [[nodiscard]] Real y_min() const override { return y_.front(); }
    [[nodiscard]] Real y_max() const override { return y_.back(); }
    [[nodiscard]] bool is_in_range(Real x, Real y) const override { return in_grid(x, y); }
    void set_extrapolation(bool allow) override { allow_extrapolation_ = allow; }
    [[nodiscard]] bool allow_extrapolation() const noexcept { return allow_extrapolation_; }

    [[nodiscard]] std::span<const Real> x() const noexcept { return x_; }
    [[nodiscard]] std::span<const Real> y() const noexcept { return y_; }

protected:
    GridInterpolation2D(std::vector<Real> x, std::vector<Real> y) : x_(std::move(x)), y_(std::move(y)) {}

    [[nodiscard]] bool in_grid(Real x, Real y) const noexcept {
        return x_.front() <= x && x <= x_.back() && y_.front() <= y && y <= y_.back();
    }

    // Refusals are located at `file`:`line`, in the scheme that asked
    // (ORV_CHECK_GRID_RANGE).
    void check_range(Real x, Real y, const char* file, std::uint32_t line) const {
        if (in_grid(x, y)) [[likely]]
            return;
        check_outside(x, y, file, line);
    }

    std::vector<Real> x_;
    std::vector<Real> y_;
    bool allow_extrapolation_ = false;

private:
    void check_outside(Real x, Real y, const char* file, std::uint32_t line) const;
};

namespace interpolation2d_detail {

// The checks shared by the bilinear and backward-flat-linear constructors;
// `count_message` names the scheme ("... needs at least 2 {} points, got {}").
// Returns the rows flattened row after row. Failures are located at
// `file`:`line`, in the scheme's constructor.
std::vector<Real> checked_grid(std::span<const Real> x, std::span<const Real> y,
                               const std::vector<std::vector<Real>>& z, const char* count_message, const char* file,
                               std::uint32_t line);

}  // namespace interpolation2d_detail

}  // namespace orvane

// The range check of a grid scheme's value, located in that scheme's source.
#define ORV_CHECK_GRID_RANGE(x, y) check_range((x), (y), __FILE__, static_cast<std::uint32_t>(__LINE__))
