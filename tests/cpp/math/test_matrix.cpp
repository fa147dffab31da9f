/*
 * Checks the matrix type: row-major storage, bounds checks on elements, rows and columns,
 * transpose, products, and the refusal of shapes whose element count overflows. Bad indices and
 * mismatched shapes are expected to end in a fatal failure with a given message. Expected results
 * are built from nested rows and compared as whole matrices.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/math/matrix.hpp"
#include "tests/cpp/math/matrix_test_helpers.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {

namespace {

TEST(Matrix, StorageIsRowMajorAndIndicesAreCheckedAgainstTheShape) {
    Matrix m = Matrix::with_size(2, 3);
    EXPECT_EQ(m.data().size(), 6u);
    m(1, 0) = 4.0;
    // Element (1, 0) sits at 1 * 3 + 0 = 3 in a matrix of three columns.
    EXPECT_EQ(m.data()[3], 4.0);
    // Offset 0 * 3 + 3 = 3 is still inside the six stored values, so a check on the offset alone
    // would miss this; row and column must each be checked.
    EXPECT_FATAL((void)m(0, 3), "matrix index (0, 3) out of bounds for a 2x3 matrix");
    EXPECT_FATAL((void)m(2, 0), "matrix index (2, 0) out of bounds for a 2x3 matrix");
    const Matrix& cm = m;
    EXPECT_FATAL((void)cm(5, 7), "matrix index (5, 7) out of bounds for a 2x3 matrix");
}

TEST(Matrix, EmptyShapesAreValid) {
    const Matrix m = Matrix::with_size(0, 5);
    EXPECT_TRUE(m.data().empty());
    const Matrix t = m.transpose();
    EXPECT_EQ(t.rows(), 5u);
    EXPECT_EQ(t.columns(), 0u);
    // With no rows even index 0 is out of range, although the matrix has five columns.
    for (std::size_t i : {0u, 1u, 4u}) EXPECT_FATAL((void)m.row(i), fmt("row index {} out of bounds for 0 rows", i));
    EXPECT_TRUE(m.to_rows().empty());
}

TEST(Matrix, RowsColumnsAndTranspose) {
    const Matrix m = mtest::from_rows({{1, 2, 3}, {4, 5, 6}});
    const auto r = m.row(1);
    EXPECT_EQ(std::vector<Real>(r.begin(), r.end()), (std::vector<Real>{4, 5, 6}));
    EXPECT_EQ(m.to_rows(), (std::vector<std::vector<Real>>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_FATAL((void)m.row(2), "row index 2 out of bounds for 2 rows");
    // The last two arguments form a half-open range of rows: (0, 2) takes rows 0 and 1, while (1,
    // 2) below takes row 1 alone.
    EXPECT_EQ(m.column(2, 0, 2), (Array{3, 6}));
    EXPECT_EQ(m.column(0, 1, 2), (Array{4}));
    EXPECT_FATAL((void)m.column(3, 0, 1), "matrix index (0, 3) out of bounds for a 2x3 matrix");
    EXPECT_EQ(m.transpose(), mtest::from_rows({{1, 4}, {2, 5}, {3, 6}}));
    EXPECT_EQ(m.transpose().transpose(), m);
}

TEST(Matrix, ScalarProduct) {
    const Matrix m = mtest::from_rows({{1, -2}});
    EXPECT_EQ(m * 2.0, mtest::from_rows({{2, -4}}));
    // The operand keeps its values, since the product is a new matrix.
    EXPECT_EQ(m, mtest::from_rows({{1, -2}}));
}

TEST(Matrix, ProductShapesAndValues) {
    EXPECT_EQ(mtest::from_rows({{1, 2}, {3, 4}}) * mtest::from_rows({{5, 6, 7}, {8, 9, 10}}),
              mtest::from_rows({{21, 24, 27}, {47, 54, 61}}));
    // An inner dimension of zero makes each element an empty sum, yet the result still has its
    // full 2x3 shape.
    EXPECT_EQ(Matrix::with_size(2, 0) * Matrix::with_size(0, 3), Matrix::with_size(2, 3));
    EXPECT_FATAL((void)(Matrix::with_size(2, 3) * Matrix::with_size(2, 3)), "matrix product shape mismatch");
}

TEST(Matrix, ProductSumsLeftToRightWithRoundedProducts) {
    // 1e16 + 1 - 1e16: left to right gives 0 (1 is lost), any other order 1.
    const Matrix a = mtest::from_rows({{1e16, 1.0, -1e16}});
    const Matrix b = mtest::from_rows({{1.0}, {1.0}, {1.0}});
    EXPECT_EQ((a * b)(0, 0), 0.0);
    // a fused multiply-add of -1 + 0.1 * 10 would keep the rounding error of 0.1
    const Matrix c = mtest::from_rows({{-1.0, 0.1}});
    const Matrix d = mtest::from_rows({{1.0}, {10.0}});
    // The stored 0.1 lies slightly above one tenth. Rounded first, 0.1 * 10 is exactly 1 and the
    // sum is 0; fused, about 5.6e-17 would be left.
    EXPECT_EQ((c * d)(0, 0), 0.0);
}

TEST(Matrix, OversizedShapesFailBeforeAllocating) {
    constexpr std::size_t big = std::numeric_limits<std::size_t>::max() / 2;
    EXPECT_FATAL((void)Matrix::with_size(big, 3), fmt("matrix dimensions {}x3 overflow", big));
    // Both operands hold no elements and can be built, so the overflow first arises in the shape
    // of the product.
    EXPECT_FATAL((void)(Matrix::with_size(big, 0) * Matrix::with_size(0, 3)),
                 fmt("matrix dimensions {}x3 overflow", big));
}

TEST(Matrix, ZeroMatricesOfOneShape) {
    const auto list = zero_matrices(3, 2, 2);
    ASSERT_EQ(list.size(), 3u);
    for (const auto& m : list) EXPECT_EQ(m, Matrix::with_size(2, 2));
}

}  // namespace
}  // namespace orvane
