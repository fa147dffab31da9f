/*
 * Checks a table of quadrature rules, each fitted to integrate e^{-x} times low powers of x times
 * an oscillation whose frequency is the row's key. Row zero, with key 0, must equal the
 * Gauss-Laguerre rule, and the other rows are checked for the spacing of their keys, the order and
 * sign of their nodes and weights, and two moments known in closed form. The table is constant
 * data, so the tests share no state and can run in any order.
 */
#include "core/pricingengines/vanilla/fitting_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "core/math/integrals/gaussian_quadrature.hpp"

namespace orvane {
namespace {

// A value printed to `digits` significant digits, to compare with a
// published figure digit for digit rather than as a double.
std::string printed(Real value, int digits) {
    // Ample for the 15 or 16 digits used here with sign, point and exponent. Given the size,
    // snprintf would cut a longer text instead of writing past the end.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

TEST(FittingTable, RowZeroIsTheGaussLaguerreRuleBitForBit) {
    const GaussianQuadrature rule = GaussianQuadrature::laguerre(64, 0.0);
    const FittingRule& row = FITTING_TABLE[0];
    EXPECT_EQ(row.key, 0.0);
    // Fatal on mismatch, because the loop indexes both rules up to FITTING_RULE_POINTS.
    ASSERT_EQ(rule.order(), FITTING_RULE_POINTS);
    for (std::size_t j = 0; j < FITTING_RULE_POINTS; ++j) {
        SCOPED_TRACE(::testing::Message() << "point " << j);
        EXPECT_EQ(row.abscissae[j], rule.x()[j]);
        EXPECT_EQ(row.weights[j], rule.weights()[j]);
    }
    EXPECT_EQ(printed(row.abscissae.front(), 16), "234.8095791713261");
    EXPECT_EQ(printed(row.abscissae.back(), 16), "0.02241587414672291");
    // The weights contain the factor e^x, which is why the one at x near 235 is 19.79 and not
    // vanishingly small. Whoever applies a rule multiplies by e^{-x}, as the moment test does.
    EXPECT_EQ(printed(row.weights.front(), 15), "19.7904730415389");
    EXPECT_EQ(printed(row.weights.back(), 16), "0.05752803788948557");
}

TEST(FittingTable, KeysFollowTheirSequences) {
    // Fatal on mismatch, since rows up to 146 are read below.
    ASSERT_EQ(FITTING_TABLE.size(), 147u);
    for (std::size_t k = 1; k < FITTING_TABLE_ROWS; ++k) {
        SCOPED_TRACE(::testing::Message() << "row " << k);
        EXPECT_GT(FITTING_TABLE[k].key, FITTING_TABLE[k - 1].key);
    }
    EXPECT_EQ(FITTING_TABLE[1].key, 0.05);
    EXPECT_EQ(printed(FITTING_TABLE[73].key, 16), "1.793337112189378");
    EXPECT_EQ(FITTING_TABLE[146].key, 49.48416805066332);

    // From row 64 the keys grow geometrically: a is row 64, b is row 108 and c is row 146. Row 73,
    // for example, is a * (b / a)^(9/44) = 1.7933.
    const Real a = 1.3703766903125, b = 5.104692782552638, c = 49.48416805066332;
    for (std::size_t k = 2; k < FITTING_TABLE_ROWS; ++k) {
        Real expected = 0.0;
        // The arithmetic stretches join without overlap: rows 2 to 17 run from 0.10 to 0.25, rows
        // 18 to 55 from 0.27 to 1.01 and rows 56 to 63 from 1.05 to 1.33.
        if (k <= 17) expected = 0.10 + 0.01 * static_cast<Real>(k - 2);
        else if (k <= 55) expected = 0.27 + 0.02 * static_cast<Real>(k - 18);
        else if (k <= 63) expected = 1.05 + 0.04 * static_cast<Real>(k - 56);
        else if (k <= 108) expected = a * std::pow(b / a, static_cast<Real>(k - 64) / 44.0);
        else expected = b * std::pow(c / b, static_cast<Real>(k - 108) / 38.0);
        SCOPED_TRACE(::testing::Message() << "row " << k);
        // The tolerance is relative because the keys range from 0.1 to about 49.
        EXPECT_NEAR(FITTING_TABLE[k].key, expected, 1e-14 * expected);
    }
}

TEST(FittingTable, EveryRuleHasPositiveDecreasingAbscissaeAndPositiveWeights) {
    for (std::size_t k = 0; k < FITTING_TABLE_ROWS; ++k) {
        SCOPED_TRACE(::testing::Message() << "row " << k);
        const FittingRule& row = FITTING_TABLE[k];
        EXPECT_GT(row.abscissae.back(), 0.0);
        for (std::size_t j = 1; j < FITTING_RULE_POINTS; ++j) EXPECT_GT(row.abscissae[j - 1], row.abscissae[j]);
        for (const Real w : row.weights) EXPECT_GT(w, 0.0);
    }
    // The nodes of the last row end at 3.66, where those of row zero reach 234.8.
    EXPECT_EQ(printed(FITTING_TABLE[146].abscissae.front(), 16), "3.660862802298221");
    EXPECT_EQ(printed(FITTING_TABLE[146].abscissae.back(), 16), "0.001948845865404931");
}

TEST(FittingTable, EveryRuleIntegratesTheFittedLowMoments) {
    // sum_j W_j e^{-x_j} x_j^m e^{i u x_j} = m! / (1 - i u)^{m+1} for m = 0, 1.
    using Complex = std::complex<Real>;
    for (std::size_t k = 0; k < FITTING_TABLE_ROWS; ++k) {
        SCOPED_TRACE(::testing::Message() << "row " << k);
        const FittingRule& row = FITTING_TABLE[k];
        const Real u = row.key;
        Complex m0 = 0.0, m1 = 0.0;
        for (std::size_t j = 0; j < FITTING_RULE_POINTS; ++j) {
            const Real x = row.abscissae[j];
            const Complex term = row.weights[j] * std::exp(Complex(-x, u * x));
            m0 += term;
            m1 += term * x;
        }
        // This is the moment for m = 0, and its square is the one for m = 1, since 1! = 1. At key
        // 0 both are 1.
        const Complex base = 1.0 / Complex(1.0, -u);
        EXPECT_NEAR(m0.real(), base.real(), 1e-14);
        EXPECT_NEAR(m0.imag(), base.imag(), 1e-14);
        EXPECT_NEAR(m1.real(), (base * base).real(), 1e-14);
        EXPECT_NEAR(m1.imag(), (base * base).imag(), 1e-14);
    }
}

}  // namespace
}  // namespace orvane
