/*
 * Stores layered values on a growing option-time by swap-length grid and reads them by
 * interpolation. make checks the axes and starts with zero layers. The setters write only the
 * matrices and, in set_point, the axes, while values_at reads only the interpolators. Callers
 * therefore write first, call update_interpolators once, and then read. Axes, dates, tenors and
 * matrix shapes have to change together, which set_point takes care of.
 */
#include "core/termstructures/volatility/swaption/sabrvolcube/cube.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/error.hpp"
#include "support/fatal.hpp"

namespace orvane {

namespace cube_detail {

// Position of `x` in the strictly increasing `axis`: whether it is a node,
// and its row (the node's, or the count of nodes below it).
struct Slot {
    std::size_t index;
    bool on_grid;
};

// On the axis {1, 2, 5}, 2 gives {1, true}, 3 gives {2, false} and 9 gives {3, false}. The match
// is exact, so a value one rounding step away from a node counts as new.
Slot locate_slot(const std::vector<Real>& axis, Real x) {
    const auto it = std::lower_bound(axis.begin(), axis.end(), x);
    return Slot{static_cast<std::size_t>(it - axis.begin()), it != axis.end() && *it == x};
}

// Inserts before position `at`; `at` equal to the size appends.
template <class T>
void insert_at(std::vector<T>& v, std::size_t at, T value) {
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
}

}  // namespace cube_detail

// Checks nothing and takes the interpolators as given; make does the validation.
Cube::Cube(std::vector<Real> option_times, std::vector<Real> swap_lengths, std::vector<Date> option_dates,
           std::vector<Period> swap_tenors, std::vector<Matrix> points, std::vector<LayerInterpolator> interpolators,
           std::size_t n_layers, bool backward_flat)
    : option_times_(std::move(option_times)),
      swap_lengths_(std::move(swap_lengths)),
      option_dates_(std::move(option_dates)),
      swap_tenors_(std::move(swap_tenors)),
      points_(std::move(points)),
      interpolators_(std::move(interpolators)),
      n_layers_(n_layers),
      backward_flat_(backward_flat) {}

Cube Cube::make(std::vector<Date> option_dates, std::vector<Period> swap_tenors, std::vector<Real> option_times,
                std::vector<Real> swap_lengths, std::size_t n_layers, bool backward_flat) {
    ORV_REQUIRE(option_times.size() >= 2, "Cube::new: option_times.len() < 2 (got {})", option_times.size());
    ORV_REQUIRE(swap_lengths.size() >= 2, "Cube::new: swap_lengths.len() < 2 (got {})", swap_lengths.size());
    ORV_REQUIRE(option_times.size() == option_dates.size(),
                "Cube::new: option_times/option_dates size mismatch ({} vs {})", option_times.size(),
                option_dates.size());
    ORV_REQUIRE(swap_tenors.size() == swap_lengths.size(),
                "Cube::new: swap_tenors/swap_lengths size mismatch ({} vs {})", swap_tenors.size(),
                swap_lengths.size());
    // Sized here because the next statement moves the axes away.
    std::vector<Matrix> points = zero_matrices(n_layers, option_times.size(), swap_lengths.size());
    Cube cube(std::move(option_times), std::move(swap_lengths), std::move(option_dates), std::move(swap_tenors),
              std::move(points), {}, n_layers, backward_flat);
    // The cube is first constructed without interpolators, since building them reads its members.
    // Bad axes throw here, before a cube is returned.
    cube.interpolators_ = cube.build_interpolators();
    return cube;
}

LayerInterpolator Cube::build_layer(const std::vector<Real>& option_times, const std::vector<Real>& swap_lengths,
                                    const Matrix& layer, bool backward_flat) {
    // This interpolator takes option time as x, so its rows must be swap lengths: a layer of 3
    // options by 2 swaps is passed as 2 by 3. The bilinear one below takes swap length as x and
    // needs no transpose.
    if (backward_flat)
        return LayerInterpolator(LayerInterpolator::BackwardFlat(
            BackwardflatLinearInterpolation(option_times, swap_lengths, layer.transpose().to_rows())));
    return LayerInterpolator(
        LayerInterpolator::Bilinear(BilinearInterpolation(swap_lengths, option_times, layer.to_rows())));
}

std::vector<LayerInterpolator> Cube::build_interpolators() const {
    std::vector<LayerInterpolator> interpolators;
    interpolators.reserve(n_layers_);
    // With 8 layers in a backward-flat cube, layers 0 to 4 are backward-flat and 5 to 7 bilinear.
    for (std::size_t k = 0; k < n_layers_; ++k)
        interpolators.push_back(build_layer(option_times_, swap_lengths_, points_[k], layer_backward_flat(k)));
    return interpolators;
}

// The new vector is complete before it is assigned, so a throw leaves the old one in place. After
// set_point has grown the grid, the old interpolators still describe the smaller one until this
// runs.
void Cube::update_interpolators() { interpolators_ = build_interpolators(); }

void Cube::set_element(std::size_t layer, std::size_t option_index, std::size_t swap_index, Real value) {
    ORV_REQUIRE(layer < n_layers_, "Cube::set_element: layer index {} out of {} layers", layer, n_layers_);
    ORV_REQUIRE(option_index < option_times_.size(), "Cube::set_element: row index {} out of {} option nodes",
                option_index, option_times_.size());
    ORV_REQUIRE(swap_index < swap_lengths_.size(), "Cube::set_element: column index {} out of {} swap nodes",
                swap_index, swap_lengths_.size());
    points_[layer](option_index, swap_index) = value;
}

void Cube::set_layer(std::size_t layer, Matrix matrix) {
    ORV_REQUIRE(layer < n_layers_, "Cube::set_layer: layer index {} out of {} layers", layer, n_layers_);
    ORV_REQUIRE(matrix.rows() == option_times_.size(), "Cube::set_layer: {} rows, expected {} option nodes",
                matrix.rows(), option_times_.size());
    ORV_REQUIRE(matrix.columns() == swap_lengths_.size(), "Cube::set_layer: {} columns, expected {} swap nodes",
                matrix.columns(), swap_lengths_.size());
    // Replaced only after all checks, so a refused matrix changes nothing.
    points_[layer] = std::move(matrix);
}

void Cube::set_point(Date option_date, const Period& swap_tenor, Real option_time, Real swap_length,
                     std::span<const Real> values) {
    ORV_REQUIRE(values.size() == n_layers_, "Cube::set_point: point has {} values, expected {} layers",
                values.size(), n_layers_);
    // The bisections below need ordered coordinates.
    ORV_REQUIRE(std::isfinite(option_time) && std::isfinite(swap_length),
                "Cube::set_point: option time ({}) and swap length ({}) must be finite", option_time, swap_length);
    // Both positions are taken before anything is inserted and stay right afterwards, because a
    // new node goes exactly at its slot's index.
    const cube_detail::Slot row = cube_detail::locate_slot(option_times_, option_time);
    const cube_detail::Slot column = cube_detail::locate_slot(swap_lengths_, swap_length);
    if (!row.on_grid || !column.on_grid) {
        const std::size_t rows = option_times_.size() + (row.on_grid ? 0 : 1);
        const std::size_t columns = swap_lengths_.size() + (column.on_grid ? 0 : 1);
        // The old matrices are copied into separate, larger ones, and the axes are left alone
        // until that is done. Cells of a new row or column that are not copied stay zero until
        // their own set_point.
        std::vector<Matrix> grown = zero_matrices(n_layers_, rows, columns);
        for (std::size_t k = 0; k < n_layers_; ++k) {
            const Matrix& old = points_[k];
            for (std::size_t i = 0; i < old.rows(); ++i) {
                // Adding time 3 to {1, 2, 5} gives row index 2: old rows 0 and 1 stay, old row 2
                // moves to 3, and row 2 is left for the new node.
                const std::size_t to_i = !row.on_grid && i >= row.index ? i + 1 : i;
                for (std::size_t j = 0; j < old.columns(); ++j) {
                    const std::size_t to_j = !column.on_grid && j >= column.index ? j + 1 : j;
                    grown[k](to_i, to_j) = old(i, j);
                }
            }
        }
        // Time and date go in at the same index, because they are paired by position.
        if (!row.on_grid) {
            cube_detail::insert_at(option_times_, row.index, option_time);
            cube_detail::insert_at(option_dates_, row.index, option_date);
        }
        if (!column.on_grid) {
            cube_detail::insert_at(swap_lengths_, column.index, swap_length);
            cube_detail::insert_at(swap_tenors_, column.index, swap_tenor);
        }
        points_ = std::move(grown);
    }
    // The index is valid in both cases: an existing node, or the one just inserted.
    for (std::size_t k = 0; k < n_layers_; ++k) points_[k](row.index, column.index) = values[k];
    option_times_[row.index] = option_time;
    // On an existing node the latest date and tenor replace the stored ones, although the
    // coordinates are equal.
    option_dates_[row.index] = option_date;
    swap_lengths_[column.index] = swap_length;
    swap_tenors_[column.index] = swap_tenor;
}

void Cube::values_at(Real option_time, Real swap_length, std::span<Real> out) const {
    // A wrong buffer size is a programming error, not bad input; a shorter span would be written
    // past its end.
    if (out.size() != n_layers_) fatal("Cube::values_at: output size differs from the number of layers");
    for (std::size_t k = 0; k < n_layers_; ++k) out[k] = interpolators_[k].value(option_time, swap_length);
}

std::vector<Real> Cube::values(Real option_time, Real swap_length) const {
    std::vector<Real> out(n_layers_);
    values_at(option_time, swap_length, out);
    return out;
}

}  // namespace orvane
