/*
 * Checks the three-band operators against hand-computed bands, polynomials with known derivatives
 * and a tridiagonal solve written out in the test. Meshers supply the grid points, the derivative
 * factories turn them into lower, diagonal and upper bands, and axpyb or scaled_axpyb combines
 * those bands into an operator L. That operator is then applied to a vector or used to solve (b I
 * + a L) x = r. Exact comparisons are used where the test repeats the same arithmetic in the same
 * order, and tolerances where rounding differs. On grids of two directions the reverse index gives
 * the order in which the solve visits the points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/methods/finitedifferences/meshers/concentrating_1d_mesher.hpp"
#include "core/methods/finitedifferences/meshers/fdm_mesher_composite.hpp"
#include "core/methods/finitedifferences/meshers/uniform_1d_mesher.hpp"
#include "core/methods/finitedifferences/operators/triple_band_linear_op.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

std::shared_ptr<const FdmMesher> uniform_line(std::size_t n, Real start, Real end) {
    return std::make_shared<const FdmMesherComposite>(uniform_1d_mesher(n, start, end));
}

// A strongly non-uniform grid, where the three-point rules differ from the
// textbook uniform ones.
std::shared_ptr<const FdmMesher> stretched_line(std::size_t n) {
    return std::make_shared<const FdmMesherComposite>(concentrating_1d_mesher(n, std::pair{0.3, 0.05}, false, -1.0, 2.0));
}

// The location array is reused as the result, so each coordinate is overwritten by its function
// value. The plain function pointer accepts lambdas without captures; one that captures a local
// would not compile here.
Array sampled(const FdmMesher& mesher, Real (*f)(Real)) {
    Array a = mesher.locations(0);
    for (Real& v : a) v = f(v);
    return a;
}

TEST(TripleBandLinearOp, UniformGridDerivativeBands) {
    const Real h = 0.25;
    const auto mesher = uniform_line(5, 0.0, 1.0);
    const TripleBandLinearOp d1 = first_derivative_op(0, mesher);
    const TripleBandLinearOp d2 = second_derivative_op(0, mesher);
    // Rows 1 to 3 have a neighbour on both sides. With h = 0.25 the first derivative bands are -2,
    // 0, 2 and the second derivative bands 16, -32, 16.
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_DOUBLE_EQ(d1.lower()[i], -1.0 / (2.0 * h));
        // The diagonal weight cancels to exactly zero because the two spacings are equal; 0.25 has
        // an exact binary form, so no rounding is left over.
        EXPECT_EQ(d1.diag()[i], 0.0);
        EXPECT_DOUBLE_EQ(d1.upper()[i], 1.0 / (2.0 * h));
        EXPECT_DOUBLE_EQ(d2.lower()[i], 1.0 / (h * h));
        EXPECT_DOUBLE_EQ(d2.diag()[i], -2.0 / (h * h));
        EXPECT_DOUBLE_EQ(d2.upper()[i], 1.0 / (h * h));
    }
    // one-sided first derivative and zero second derivative at the ends
    EXPECT_EQ((std::vector<Real>{d1.lower()[0], d1.diag()[0], d1.upper()[0]}), (std::vector<Real>{0.0, -4.0, 4.0}));
    // The backward difference (f4 - f3) / 0.25 gives -4 and 4. The band that would reach past the
    // end is zero, just as the lower band is in row 0.
    EXPECT_EQ((std::vector<Real>{d1.lower()[4], d1.diag()[4], d1.upper()[4]}), (std::vector<Real>{-4.0, 4.0, 0.0}));
    for (const std::size_t i : {0u, 4u})
        EXPECT_EQ((std::vector<Real>{d2.lower()[i], d2.diag()[i], d2.upper()[i]}), (std::vector<Real>(3, 0.0)));
    // a one-dimensional grid needs no reordering
    EXPECT_EQ(std::vector<std::size_t>(d1.reverse_index().begin(), d1.reverse_index().end()),
              (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(TripleBandLinearOp, DerivativesAreExactForLowOrderPolynomialsOnAnyGrid) {
    const auto mesher = stretched_line(30);
    // A straight line has the same slope between any two points, so the one-sided end rows must
    // return 3 as well as the interior rows.
    const Array slope = first_derivative_op(0, mesher).apply(sampled(*mesher, [](Real x) { return 3.0 * x - 1.0; }));
    for (const Real v : slope) EXPECT_NEAR(v, 3.0, 1e-10);  // ends included

    const Array x = mesher->locations(0);
    const Array d1 = first_derivative_op(0, mesher).apply(sampled(*mesher, [](Real x) { return x * x; }));
    const Array d2 = second_derivative_op(0, mesher).apply(sampled(*mesher, [](Real x) { return x * x; }));
    // The ends are skipped because the rules there are not exact for x squared: the one-sided
    // difference gives x0 + x1 instead of 2 x0, and the second derivative row is zero.
    for (std::size_t i = 1; i + 1 < x.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_NEAR(d1[i], 2.0 * x[i], 1e-9);
        // The tolerance is wider than for the slope because second derivative weights divide by
        // products of two spacings, which magnifies rounding where the points lie close together.
        EXPECT_NEAR(d2[i], 2.0, 1e-8);
    }
}

TEST(TripleBandLinearOp, BandAlgebra) {
    const auto mesher = stretched_line(12);
    const TripleBandLinearOp d1 = first_derivative_op(0, mesher);
    const TripleBandLinearOp d2 = second_derivative_op(0, mesher);
    Array u = Array::with_size(12);
    // The factors run from 0.5 to 1.6 and differ from row to row, so a factor taken from the wrong
    // row changes the result.
    for (std::size_t i = 0; i < 12; ++i) u[i] = 0.5 + 0.1 * static_cast<Real>(i);

    const TripleBandLinearOp scaled = d2.mult(u);
    TripleBandLinearOp op(0, mesher);
    const Real m = 0.03;
    const Real c = -0.05;
    // The result is a * d1 + scaled, with b added to the diagonal. A vector of one element acts as
    // a constant for the whole grid, here 0.03 and -0.05.
    op.axpyb(std::vector<Real>{m}, d1, scaled, std::vector<Real>{c});
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        // Exact equality holds only while the expected expression rounds as the operator does, so
        // regrouping the sum in either place can break this check.
        EXPECT_EQ(op.lower()[i], d2.lower()[i] * u[i] + m * d1.lower()[i]);
        EXPECT_EQ(op.diag()[i], d2.diag()[i] * u[i] + m * d1.diag()[i] + c);
        EXPECT_EQ(op.upper()[i], d2.upper()[i] * u[i] + m * d1.upper()[i]);
    }
    // full-length arrays act row by row
    op.axpyb(u.values(), d1, d2, u.values());
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(op.diag()[i], d2.diag()[i] + u[i] * d1.diag()[i] + u[i]);
    // without a and b the result is y
    op.axpyb({}, d1, d2, {});
    // Empty vectors drop their terms. The bands left in op by the two earlier calls must be
    // overwritten, not added to.
    EXPECT_TRUE(std::equal(op.lower().begin(), op.lower().end(), d2.lower().begin()));
    EXPECT_TRUE(std::equal(op.diag().begin(), op.diag().end(), d2.diag().begin()));
    EXPECT_TRUE(std::equal(op.upper().begin(), op.upper().end(), d2.upper().begin()));
    // mult leaves the original alone
    EXPECT_EQ(d2.mult(u).diag()[3], d2.diag()[3] * u[3]);
    // Row 3 is an interior row with a nonzero diagonal and u[3] is 0.8, so the product must differ
    // from the stored value if mult worked on a copy.
    EXPECT_NE(d2.diag()[3], d2.diag()[3] * u[3]);
}

TEST(TripleBandLinearOp, ScaledAxpybMatchesScalingThenAxpybBitForBit) {
    const auto mesher = stretched_line(15);
    const TripleBandLinearOp d1 = first_derivative_op(0, mesher);
    const TripleBandLinearOp d2 = second_derivative_op(0, mesher);
    const Real h = 0.0217, drift = 0.0331, discount = -0.049;
    TripleBandLinearOp two_passes(0, mesher);
    // The reference route first scales the second derivative into a temporary operator, then adds
    // the drift and discount terms. The fused call must round identically without that temporary.
    two_passes.axpyb(std::vector<Real>{drift}, d1, d2.mult(Array::filled(15, h)), std::vector<Real>{discount});
    TripleBandLinearOp fused(0, mesher);
    fused.scaled_axpyb(drift, d1, d2, h, discount);
    for (std::size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_EQ(fused.lower()[i], two_passes.lower()[i]);
        EXPECT_EQ(fused.diag()[i], two_passes.diag()[i]);
        EXPECT_EQ(fused.upper()[i], two_passes.upper()[i]);
    }
}

// Along the first direction the operator reads neighbours directly; every
// row must still be the three-term sum over its index lists, the reflected
// ends of each line included.
TEST(TripleBandLinearOp, ApplyAndSolveAgreeWithTheIndexListsOnEveryLine) {
    // The grid has 5 by 3 points with the first direction running fastest. Neighbours are
    // therefore one index apart along direction 0 and five apart along direction 1.
    const auto grid = std::make_shared<const FdmMesherComposite>(
        std::vector<Fdm1dMesher>{concentrating_1d_mesher(5, std::pair{0.3, 0.05}, false, -1.0, 2.0),
                                 uniform_1d_mesher(3, 0.0, 2.0)});
    struct Case {
        const char* label;
        std::shared_ptr<const FdmMesher> mesher;
        std::size_t direction;
    };
    for (const Case& c : {Case{"line", stretched_line(9), 0}, Case{"grid, first direction", grid, 0},
                          Case{"grid, second direction", grid, 1}}) {
        SCOPED_TRACE(c.label);
        TripleBandLinearOp op(c.direction, c.mesher);
        // Builds L = 0.03 D1 + 0.02 D2 - 0.05, so all three bands take part in the interior rows.
        op.scaled_axpyb(0.03, first_derivative_op(c.direction, c.mesher),
                        second_derivative_op(c.direction, c.mesher), 0.02, -0.05);
        const std::size_t n = op.size();
        Array r = Array::with_size(n);
        // The oscillating part makes neighbouring values differ, so reading the wrong neighbour
        // shows up in the sum.
        for (std::size_t i = 0; i < n; ++i) r[i] = std::cos(1.7 * static_cast<Real>(i)) + 0.1 * static_cast<Real>(i);
        const Array applied = op.apply(r);
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(::testing::Message() << "row " << i);
            // At the ends of a line the index lists still point at valid rows, while the outward
            // band is zero, so the reflected neighbour adds nothing. The three terms are summed in
            // this order to match bit for bit.
            EXPECT_EQ(applied[i], r[op.i0()[i]] * op.lower()[i] + r[i] * op.diag()[i] + r[op.i2()[i]] * op.upper()[i]);
        }
        // the Thomas sweep in the order of the reverse index, written out
        const Real a = -0.3, b = 1.0;
        // The reverse index maps a position in the sweep to a grid index. Along the second
        // direction of this grid it runs 0, 5, 10, 1, 6, 11 and so on.
        const auto rev = op.reverse_index();
        std::vector<Real> tmp(n), x(n);
        Real bet = 1.0 / (b + a * op.diag()[rev[0]]);
        x[rev[0]] = r[rev[0]] * bet;
        // One sweep covers the lines back to back. The last upper and first lower band of a line
        // are zero, so tmp becomes 0 at the next line's start and nothing carries over.
        for (std::size_t j = 1; j < n; ++j) {
            tmp[j] = a * op.upper()[rev[j - 1]] * bet;
            bet = 1.0 / (b + a * (op.diag()[rev[j]] - tmp[j] * op.lower()[rev[j]]));
            x[rev[j]] = (r[rev[j]] - a * op.lower()[rev[j]] * x[rev[j - 1]]) * bet;
        }
        // The decrement inside the condition makes the body run from n - 2 down to 0 without
        // wrapping the unsigned index.
        for (std::size_t j = n - 1; j-- > 0;) x[rev[j]] -= tmp[j + 1] * x[rev[j + 1]];
        const Array solved = op.solve_splitting(r, a, b);
        EXPECT_EQ(std::vector<Real>(solved.begin(), solved.end()), x);
    }
}

TEST(TripleBandLinearOp, SolveSplittingInvertsTheShiftedOperator) {
    const auto mesher = stretched_line(40);
    TripleBandLinearOp op(0, mesher);
    const Real drift = 0.01;
    const Real discount = -0.05;
    op.axpyb(std::vector<Real>{drift}, first_derivative_op(0, mesher),
             second_derivative_op(0, mesher).mult(Array::filled(40, 0.02)), std::vector<Real>{discount});
    const Array r = sampled(*mesher, [](Real x) { return std::max(std::exp(x) - 1.0, 0.0) + 0.1 * x; });

    // With a = 0 and b = 1 the system is the identity: the pivots are 1 and the eliminated upper
    // terms 0, so r must come back unchanged.
    EXPECT_EQ(op.solve_splitting(r, 0.0, 1.0), r);

    const Real dt = 0.01;
    const Array x = op.solve_splitting(r, -dt, 1.0);
    const Array back = x + op.apply(x) * -dt;  // (I - dt L) x
    // Scaling the bound by 1 + |r| makes it relative for large entries and absolute near zero,
    // where a purely relative bound would be too strict.
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(back[i], r[i], 1e-13 * (1.0 + std::fabs(r[i])));

    // in place: the solution may overwrite the right-hand side
    Array in_place = r;
    // Input and output are the same buffer here, so a right-hand side entry must be read before
    // its solution is written. Exact equality shows that the overlap changes nothing.
    op.solve_splitting_into(in_place.data(), -dt, 1.0, in_place.data());
    EXPECT_EQ(in_place, x);
}

TEST(TripleBandLinearOp, SolvesAlongTheSecondDirectionOfAGrid) {
    const auto mesher = std::make_shared<const FdmMesherComposite>(
        std::vector<Fdm1dMesher>{uniform_1d_mesher(3, 0.0, 1.0), uniform_1d_mesher(4, 0.0, 3.0)});
    // Direction 1 steps through memory in strides of 3, so the sweep order below lists 0, 3, 6, 9
    // before moving to the next column.
    const TripleBandLinearOp d2 = second_derivative_op(1, mesher);
    EXPECT_EQ(std::vector<std::size_t>(d2.reverse_index().begin(), d2.reverse_index().end()),
              (std::vector<std::size_t>{0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11}));
    // each column of the grid is solved as its own line
    Array r = Array::with_size(12);
    for (std::size_t i = 0; i < 12; ++i) r[i] = std::sin(static_cast<Real>(i));
    const Array x = d2.solve_splitting(r, -0.3, 1.0);
    const Array back = x + d2.apply(x) * -0.3;
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(back[i], r[i], 1e-14);

    const auto line = uniform_line(4, 0.0, 3.0);
    const TripleBandLinearOp d2_line = second_derivative_op(0, line);
    for (std::size_t column = 0; column < 3; ++column) {
        Array col = Array::with_size(4);
        // Column 1, for example, gathers r[1], r[4], r[7] and r[10] into a contiguous line with
        // the same spacing of 1 as the grid's second direction.
        for (std::size_t k = 0; k < 4; ++k) col[k] = r[column + 3 * k];
        const Array x_line = d2_line.solve_splitting(col, -0.3, 1.0);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(x[column + 3 * k], x_line[k], 1e-15);
    }
}

TEST(TripleBandLinearOp, Errors) {
    const auto mesher = uniform_line(5, 0.0, 1.0);
    const TripleBandLinearOp d2 = second_derivative_op(0, mesher);
    // the end rows of the second derivative are zero: no pivot without the identity
    EXPECT_CORE_ERROR((void)d2.solve_splitting(Array::filled(5, 1.0), 1.0, 0.0), "division by zero");
    // the first derivative alone is singular (constants are in its kernel): the
    // first pivot is -1/h, the last one vanishes
    const TripleBandLinearOp d1 = first_derivative_op(0, mesher);
    // Traced with h = 0.25: the first pivot is -4 and the eliminated upper term -1. Rows 1 to 3
    // then have pivot 0 - (-1)(-2) = -2, and the last has 4 - (-1)(-4) = 0. The zero appears only
    // at the end of the sweep, so checking the first pivot alone would miss it.
    EXPECT_CORE_ERROR((void)d1.solve_splitting(Array::filled(5, 1.0), 1.0, 0.0), "division by zero");
    EXPECT_CORE_ERROR((void)d1.solve_splitting(Array::filled(4, 1.0), -0.1, 1.0), "inconsistent size of rhs");

    EXPECT_FATAL((void)d1.apply(Array::filled(4, 1.0)), "inconsistent length of r");
    EXPECT_FATAL((void)d1.mult(Array::filled(6, 1.0)), "inconsistent size of u");
    TripleBandLinearOp op(0, mesher);
    // For five rows a coefficient vector may be empty, hold one constant or hold five values; two
    // values fit none of these.
    EXPECT_FATAL(op.axpyb(std::vector<Real>{1.0, 2.0}, d1, d2, {}), "inconsistent size of a");
    EXPECT_FATAL(op.axpyb({}, d1, d2, std::vector<Real>(6, 1.0)), "inconsistent size of b");
    // A single line has direction 0 only, so 1 is the first index out of range.
    EXPECT_FATAL(TripleBandLinearOp(1, mesher), "direction out of range");
}

}  // namespace
}  // namespace orvane
