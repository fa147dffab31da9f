/*
 * Checks a stack of value layers over one grid of option times and swap lengths. Writes go to
 * stored points, while reads go through interpolators that change only when update_interpolators
 * is called, so a write stays invisible to reads until then. Setting a point off the grid adds a
 * row or column to all layers at once, with zeros in the cells not given. The tests cover the
 * interpolation schemes, growth of the grid, and errors that must leave the cube as it was.
 */
#include "core/termstructures/volatility/swaption/sabrvolcube/cube.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace cube_test {

Period y(std::int32_t n) { return Period(n, TimeUnit::Years); }
// The dates go with option times 1, 2 and 3 in that order. Interpolation works on the times; the
// dates are carried along and must stay in step with them.
const Date D1(10, Month::January, 2025);
const Date D2(12, Month::January, 2026);
const Date D3(11, Month::January, 2027);

// The width comes from the first row, so there must be at least one row, and no row may be longer
// than the first.
Matrix matrix(const std::vector<std::vector<Real>>& rows) {
    Matrix result = Matrix::with_size(rows.size(), rows[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j) result(i, j) = rows[i][j];
    return result;
}

// Option times 1 and 3, swap lengths 2 and 10.
Cube two_by_two(std::size_t layers, bool backward_flat) {
    // Leaving out time 2 and D2 gives later tests a gap in the middle of the option axis to insert
    // into.
    return Cube::make({D1, D3}, {y(2), y(10)}, {1.0, 3.0}, {2.0, 10.0}, layers, backward_flat);
}

TEST(Cube, BilinearInsideExactAtCornersFlatOutside) {
    Cube cube = two_by_two(1, false);
    cube.set_layer(0, matrix({{1.0, 2.0}, {3.0, 5.0}}));
    // Before update_interpolators the reads still see the zero layer.
    EXPECT_EQ(cube.value(0, 1.0, 2.0), 0.0);
    cube.update_interpolators();
    // At (2, 6) both coordinates are halfway, giving (1 + 2 + 3 + 5) / 4 = 2.75. At (3, 4) the
    // length is a quarter of the way from 2 to 10, giving 3 + 0.25 * 2 = 3.5. For (2, 30) the
    // length is held at 10, giving the mean of 2 and 5.
    struct Case {
        Real t, l, expected;
    } cases[] = {
        {1.0, 2.0, 1.0},  {1.0, 10.0, 2.0}, {3.0, 2.0, 3.0},  {3.0, 10.0, 5.0},   // corners
        {2.0, 6.0, 2.75}, {1.5, 2.0, 1.5},  {3.0, 4.0, 3.5},                     // inside
        {0.0, 2.0, 1.0},  {9.0, 10.0, 5.0}, {2.0, 30.0, 3.5}, {0.5, 0.5, 1.0},   // clamped
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_DOUBLE_EQ(cube.value(0, cases[i].t, cases[i].l), cases[i].expected);
        // The vector form returns one value per layer and must match the single-layer read.
        EXPECT_DOUBLE_EQ(cube.values(cases[i].t, cases[i].l)[0], cases[i].expected);
    }
}

TEST(Cube, BackwardFlatCoversTheFirstFiveLayersOnly) {
    Cube cube = two_by_two(8, true);
    // All layers get the same numbers, so a difference between them can come only from the
    // interpolation scheme.
    for (std::size_t k = 0; k < 8; ++k) cube.set_layer(k, matrix({{1.0, 2.0}, {3.0, 5.0}}));
    cube.update_interpolators();
    // Swap length stays linear under both schemes: the row {3, 5} read at length 6 gives 4.0,
    // while bilinear gives 2.75.
    const std::vector<Real> values = cube.values(2.0, 6.0);
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(::testing::Message() << "layer " << k);
        EXPECT_EQ(cube.layer_backward_flat(k), k < 5);
        // Backward-flat in option time takes the row at or after t = 2
        // (row 3); bilinear mixes both rows.
        EXPECT_DOUBLE_EQ(values[k], k < 5 ? 4.0 : 2.75);
    }
    // At a node both schemes agree.
    for (const Real v : cube.values(1.0, 10.0)) EXPECT_EQ(v, 2.0);
}

TEST(Cube, SetPointInsertsRowsAndColumnsOfZeros) {
    Cube cube = two_by_two(2, false);
    cube.set_layer(0, matrix({{1.0, 2.0}, {3.0, 5.0}}));
    cube.set_layer(1, matrix({{10.0, 20.0}, {30.0, 50.0}}));
    cube.update_interpolators();
    // One value per layer: 7 goes to layer 0 and 70 to layer 1.
    const std::vector<Real> point{7.0, 70.0};
    cube.set_point(D2, y(2), 2.0, 2.0, point);  // a new option time on an existing length
    // The new time is inserted in sorted position, and its date and a row in both layers go in at
    // the same index. Only the cell at length 2 gets a value.
    EXPECT_EQ(cube.option_times(), (std::vector<Real>{1.0, 2.0, 3.0}));
    EXPECT_EQ(cube.option_dates(), (std::vector<Date>{D1, D2, D3}));
    EXPECT_EQ(cube.swap_lengths(), (std::vector<Real>{2.0, 10.0}));
    EXPECT_EQ(cube.points()[0], matrix({{1.0, 2.0}, {7.0, 0.0}, {3.0, 5.0}}));
    EXPECT_EQ(cube.points()[1], matrix({{10.0, 20.0}, {70.0, 0.0}, {30.0, 50.0}}));

    // Length 5 falls between 2 and 10, so the old last column moves right and the earlier row for
    // time 2 gets a zero in the new column.
    cube.set_point(D1, y(5), 1.0, 5.0, point);  // a new swap column
    EXPECT_EQ(cube.swap_tenors(), (std::vector<Period>{y(2), y(5), y(10)}));
    EXPECT_EQ(cube.points()[0], matrix({{1.0, 7.0, 2.0}, {7.0, 0.0, 0.0}, {3.0, 0.0, 5.0}}));

    cube.set_point(D3, y(10), 3.0, 10.0, std::vector<Real>{-1.0, -2.0});  // on the grid: overwrites
    EXPECT_EQ(cube.points()[1], matrix({{10.0, 70.0, 20.0}, {70.0, 0.0, 0.0}, {30.0, 0.0, -2.0}}));
    EXPECT_EQ(cube.option_times().size(), 3u);
    // Readable only after update_interpolators.
    EXPECT_DOUBLE_EQ(cube.value(0, 3.0, 10.0), 5.0);
    // The rebuild has to take in the wider axes as well as the changed values, so an overwritten
    // node and an inserted one are both read afterwards.
    cube.update_interpolators();
    EXPECT_DOUBLE_EQ(cube.value(0, 3.0, 10.0), -1.0);
    EXPECT_DOUBLE_EQ(cube.value(0, 2.0, 2.0), 7.0);
}

TEST(Cube, RefusesBadShapesAndIndicesLeavingItUnchanged) {
    // The sizes agree with each other in this case, so it is the minimum of two nodes per axis
    // that fails. The mismatch cases further down have enough times and lengths but one date or
    // tenor too few.
    EXPECT_CORE_ERROR((void)Cube::make({D1}, {y(2), y(10)}, {1.0}, {2.0, 10.0}, 1, false),
                      "Cube::new: option_times.len() < 2 (got 1)");
    EXPECT_CORE_ERROR((void)Cube::make({D1, D2}, {y(2)}, {1.0, 2.0}, {2.0}, 1, false),
                      "Cube::new: swap_lengths.len() < 2 (got 1)");
    EXPECT_CORE_ERROR((void)Cube::make({D1}, {y(2), y(10)}, {1.0, 2.0}, {2.0, 10.0}, 1, false),
                      "Cube::new: option_times/option_dates size mismatch (2 vs 1)");
    EXPECT_CORE_ERROR((void)Cube::make({D1, D2}, {y(2)}, {1.0, 2.0}, {2.0, 10.0}, 1, false),
                      "Cube::new: swap_tenors/swap_lengths size mismatch (1 vs 2)");
    // Option times form the y axis of the interpolation, which is how the message names them.
    EXPECT_CORE_ERROR((void)Cube::make({D1, D2}, {y(2), y(10)}, {2.0, 1.0}, {2.0, 10.0}, 1, false),
                      "y values must be strictly increasing");

    Cube cube = two_by_two(8, false);
    // Both coordinates are new, so the size of the point must be checked before any insertion;
    // otherwise the grid would already have grown when the error is raised.
    EXPECT_CORE_ERROR(cube.set_point(D2, y(5), 2.0, 5.0, std::vector<Real>{1.0, 2.0, 3.0}),
                      "Cube::set_point: point has 3 values, expected 8 layers");
    EXPECT_EQ(cube.option_times().size(), 2u);
    EXPECT_EQ(cube.points()[0].rows(), 2u);
    // Counts are used as the first bad index here: 8 for 8 layers and, next, 2 for 2 rows.
    EXPECT_CORE_ERROR(cube.set_element(8, 0, 0, 1.0), "Cube::set_element: layer index 8 out of 8 layers");
    EXPECT_CORE_ERROR(cube.set_element(0, 2, 0, 1.0), "Cube::set_element: row index 2 out of 2 option nodes");
    EXPECT_CORE_ERROR(cube.set_element(0, 0, 5, 1.0), "Cube::set_element: column index 5 out of 2 swap nodes");
    EXPECT_CORE_ERROR(cube.set_layer(9, Matrix::with_size(2, 2)), "Cube::set_layer: layer index 9 out of 8 layers");
    EXPECT_CORE_ERROR(cube.set_layer(0, Matrix::with_size(3, 2)), "Cube::set_layer: 3 rows, expected 2 option nodes");
    EXPECT_CORE_ERROR(cube.set_layer(0, Matrix::with_size(2, 1)),
                      "Cube::set_layer: 1 columns, expected 2 swap nodes");
    // A non-finite value fails the rebuild and keeps the previous interpolators.
    cube.set_element(0, 0, 0, 4.0);
    cube.update_interpolators();
    // Storing the NaN is accepted; the check for finite values happens in the rebuild.
    cube.set_element(0, 1, 1, std::nan(""));
    EXPECT_THROW(cube.update_interpolators(), CoreError);
    // The corner read still gives the 4.0 of the last good rebuild, so a failed one must not clear
    // or half replace what reads use.
    EXPECT_EQ(cube.value(0, 1.0, 2.0), 4.0);
}

}  // namespace cube_test
}  // namespace orvane
