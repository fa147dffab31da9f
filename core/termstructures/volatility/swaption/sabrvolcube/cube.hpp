// Cube: the numeric container behind the SABR swaption cube. A stack of
// layers, each a matrix of reals over one option-time x swap-length grid
// (row i = option time i, column j = swap length j), with one flat-
// extrapolated two-dimensional interpolator per layer so that every layer can
// be read at any (option time, swap length).
//
// Layers below 5 are backward-flat in option time (linear in swap length)
// when the cube is built backward-flat; all others are bilinear. Writes do not
// reach the interpolators until update_interpolators(). The grid only grows,
// through set_point.
//
// Example:
//   Cube c = Cube::make(dates, tenors, times, lengths, 8, true);
//   c.set_layer(0, alphas); c.update_interpolators(); c.values_at(t, l, out);
#pragma once

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

#include "core/math/interpolations/backward_flat_linear_interpolation.hpp"
#include "core/math/interpolations/bilinear_interpolation.hpp"
#include "core/math/interpolations/flat_extrapolation_2d.hpp"
#include "core/math/matrix.hpp"
#include "core/time/date.hpp"
#include "core/time/period.hpp"
#include "core/types.hpp"

namespace orvane {

// The interpolator of one layer; both alternatives clamp the query into the
// grid before interpolating.
class LayerInterpolator {
public:
    using Bilinear = FlatExtrapolator2D<BilinearInterpolation>;
    using BackwardFlat = FlatExtrapolator2D<BackwardflatLinearInterpolation>;

    explicit LayerInterpolator(Bilinear inner) : inner_(std::move(inner)) {}
    explicit LayerInterpolator(BackwardFlat inner) : inner_(std::move(inner)) {}

    // Bilinear layers are laid out (x = swap length, y = option time),
    // backward-flat ones (x = option time, y = swap length).
    [[nodiscard]] Real value(Real option_time, Real swap_length) const {
        if (const auto* bilinear = std::get_if<Bilinear>(&inner_)) return bilinear->value(swap_length, option_time);
        return std::get<BackwardFlat>(inner_).value(option_time, swap_length);
    }
    [[nodiscard]] bool backward_flat() const noexcept { return std::holds_alternative<BackwardFlat>(inner_); }

private:
    std::variant<Bilinear, BackwardFlat> inner_;
};

class Cube {
public:
    // Every layer starts as a zero matrix and the interpolators are built at
    // once. Fails with "Cube::new: option_times.len() < 2 (got {})", the
    // swap-length twin, the two axis size mismatches, or an interpolator
    // error (axes not strictly increasing or not finite).
    [[nodiscard]] static Cube make(std::vector<Date> option_dates, std::vector<Period> swap_tenors,
                                   std::vector<Real> option_times, std::vector<Real> swap_lengths,
                                   std::size_t n_layers, bool backward_flat);

    // One entry of one layer; index errors leave the cube unchanged.
    void set_element(std::size_t layer, std::size_t option_index, std::size_t swap_index, Real value);
    // A whole layer, (option count) x (swap count).
    void set_layer(std::size_t layer, Matrix matrix);
    // One value per layer at (option time, swap length), inserting a zero row
    // and/or column into every layer when the point is off the grid; the
    // date and the tenor are stored beside the time and the length.
    void set_point(Date option_date, const Period& swap_tenor, Real option_time, Real swap_length,
                   std::span<const Real> values);
    // Rebuilds every interpolator; on an error the previous ones stay.
    void update_interpolators();

    // The values of all layers at (option time, swap length), in layer
    // order; `out` holds n_layers() entries.
    void values_at(Real option_time, Real swap_length, std::span<Real> out) const;
    [[nodiscard]] std::vector<Real> values(Real option_time, Real swap_length) const;
    // The interpolated value of one layer.
    [[nodiscard]] Real value(std::size_t layer, Real option_time, Real swap_length) const {
        return interpolators_[layer].value(option_time, swap_length);
    }

    // The interpolator of one layer under the cube's rules: backward-flat
    // exactly when `backward_flat` is set (the caller passes its own decision
    // for the layer).
    [[nodiscard]] static LayerInterpolator build_layer(const std::vector<Real>& option_times,
                                                       const std::vector<Real>& swap_lengths, const Matrix& layer,
                                                       bool backward_flat);

    [[nodiscard]] const std::vector<Real>& option_times() const noexcept { return option_times_; }
    [[nodiscard]] const std::vector<Real>& swap_lengths() const noexcept { return swap_lengths_; }
    [[nodiscard]] const std::vector<Date>& option_dates() const noexcept { return option_dates_; }
    [[nodiscard]] const std::vector<Period>& swap_tenors() const noexcept { return swap_tenors_; }
    [[nodiscard]] const std::vector<Matrix>& points() const noexcept { return points_; }
    [[nodiscard]] std::size_t n_layers() const noexcept { return n_layers_; }
    [[nodiscard]] bool backward_flat() const noexcept { return backward_flat_; }
    // Whether layer `layer` interpolates backward-flat in option time.
    [[nodiscard]] bool layer_backward_flat(std::size_t layer) const noexcept {
        return backward_flat_ && layer < BACKWARD_FLAT_LAYERS;
    }

    // The layers (alpha, beta, nu, rho, forward) that follow backward_flat.
    static constexpr std::size_t BACKWARD_FLAT_LAYERS = 5;

private:
    Cube(std::vector<Real> option_times, std::vector<Real> swap_lengths, std::vector<Date> option_dates,
         std::vector<Period> swap_tenors, std::vector<Matrix> points, std::vector<LayerInterpolator> interpolators,
         std::size_t n_layers, bool backward_flat);

    [[nodiscard]] std::vector<LayerInterpolator> build_interpolators() const;

    std::vector<Real> option_times_;
    std::vector<Real> swap_lengths_;
    std::vector<Date> option_dates_;
    std::vector<Period> swap_tenors_;
    std::vector<Matrix> points_;
    std::vector<LayerInterpolator> interpolators_;
    std::size_t n_layers_;
    bool backward_flat_;
};

}  // namespace orvane
