/*
 * Checks the constant tables behind the Sobol generator: the initial direction numbers of each set
 * and the primitive polynomials modulo two. A direction table is one flat array of numbers cut
 * into rows by an array of offsets, and the tests compare its size, its first and last rows and
 * the range of each entry. The polynomials are checked by count, order and, in low degrees, by a
 * direct computation of the order of x.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/math/randomnumbers/sobol_tables.hpp"

namespace orvane {
namespace {

using sobol_tables::DirectionNumberTable;

// Copies the numbers between two neighbouring offsets. Rows count from 1, so the dimension must be
// at least 1 and below offsets.size(). With offsets 0, 1, 3 row 2 holds numbers 1 and 2 of the
// flat array.
std::vector<std::uint32_t> row(const DirectionNumberTable& t, std::size_t dimension) {
    return {t.numbers.begin() + t.offsets[dimension - 1], t.numbers.begin() + t.offsets[dimension]};
}

using Rows = std::vector<std::vector<std::uint32_t>>;

// Row lengths follow the degrees of the polynomials: one of degree 1, one of degree 2, two each of
// degrees 3 and 4, then degree 5.
const Rows JOE_KUO_FIRST = {{1}, {1, 3}, {1, 3, 1}, {1, 1, 1}, {1, 1, 3, 3}, {1, 3, 5, 13}, {1, 1, 5, 5, 17}};
const Rows SOBOL_LEVITAN_FIRST = {{1}, {1, 1}, {1, 3, 7}, {1, 1, 5}, {1, 3, 1, 1}, {1, 1, 3, 7}, {1, 3, 3, 9, 9}};
const Rows KUO2_FIRST = {{1}, {1, 1}, {1, 1, 1}, {1, 3, 1}, {1, 3, 7, 1}, {1, 1, 3, 7}, {1, 3, 1, 7, 23}};

struct SetCase {
    const char* name;
    const DirectionNumberTable* table;
    // One more than the number of rows, since the final offset closes the last row.
    std::size_t offsets;
    std::size_t numbers;  // 0: not stated, the table is a partial one
    Rows first;
    // Left empty when the last row is not to be compared.
    std::vector<std::uint32_t> last;
};

TEST(SobolTables, ShippedSetsMatchTheirPublishedCountsAndRows) {
    const std::vector<SetCase> cases = {
        {"Jaeckel", &sobol_tables::JAECKEL, 32, 174, SOBOL_LEVITAN_FIRST, {1, 1, 7, 11, 13, 29, 3}},
        {"SobolLevitan", &sobol_tables::SOBOL_LEVITAN, 40, 233, SOBOL_LEVITAN_FIRST, {1, 3, 3, 9, 9, 25, 107, 39}},
        {"SobolLevitanLemieux", &sobol_tables::LEMIEUX, 360, 3581, SOBOL_LEVITAN_FIRST,
         {1, 3, 3, 3, 25, 41, 25, 225, 31, 57, 925, 2139}},
        {"JoeKuoD6", &sobol_tables::JOE_KUO_D6, 21201, 354613, JOE_KUO_FIRST,
         {1, 1, 7, 11, 15, 7, 37, 239, 337, 245, 1557, 3681, 7357, 9639, 27367, 26869, 114603, 86317}},
        {"Kuo", &sobol_tables::KUO, 4926, 70951,
         {{1}, {1, 1}, {1, 1, 1}, {1, 3, 1}, {1, 1, 7, 13}, {1, 1, 3, 7}, {1, 3, 1, 7, 21}},
         {1, 3, 7, 5, 23, 9, 25, 167, 241, 755, 1789, 1977, 6325, 5425, 23247, 64181}},
        // The published file stops at dimension 3899: first rows only.
        {"Kuo2", &sobol_tables::KUO2, 3900, 0, KUO2_FIRST, {}},
        {"Kuo3", &sobol_tables::KUO3, 4587, 65527, KUO2_FIRST,
         {1, 3, 7, 3, 25, 9, 25, 117, 315, 497, 1235, 1969, 7981, 9743, 20951, 30635}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DirectionNumberTable& t = *c.table;
        // This stops the test on a mismatch because the row lookups below index by the expected
        // layout.
        ASSERT_EQ(t.offsets.size(), c.offsets);
        EXPECT_EQ(t.offsets[0], 0u);
        EXPECT_EQ(t.offsets.back(), t.numbers.size());
        if (c.numbers != 0) {
            EXPECT_EQ(t.numbers.size(), c.numbers);
        }
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(row(t, i + 1), c.first[i]) << "dimension " << i + 1;
        if (!c.last.empty()) {
            EXPECT_EQ(row(t, t.offsets.size() - 1), c.last);
        }
        // every m_j is odd and below 2^j
        for (std::size_t k = 1; k < t.offsets.size(); ++k) {
            const auto m = row(t, k);
            // An odd m_j keeps the lowest bit of its direction number set, and the bound keeps it
            // within its j leading bits. Together they make the points fill the dyadic cells
            // evenly. The first number of a row can therefore only be 1.
            for (std::size_t j = 0; j < m.size(); ++j)
                ASSERT_TRUE(m[j] % 2 == 1 && m[j] < (1u << (j + 1))) << "dimension " << k << " number " << j + 1;
        }
    }
    // The Jaeckel table in full: spot-check a middle row besides the ends.
    EXPECT_EQ(row(sobol_tables::JAECKEL, 19), (std::vector<std::uint32_t>{1, 3, 1, 7, 3, 23, 79}));
}

// x has multiplicative order 2^d - 1 modulo the polynomial.
bool is_primitive(unsigned degree, std::uint32_t encoding) {
    // The encoding holds the inner coefficients without the two outer ones: degree 3 with encoding
    // 1 gives 8 | 2 | 1 = 11, that is x^3 + x + 1.
    const std::uint32_t poly = (1u << degree) | (encoding << 1) | 1u;
    const std::uint32_t period = (1u << degree) - 1;
    std::uint32_t power = 1;  // x^0
    for (std::uint32_t k = 1; k <= period; ++k) {
        power <<= 1;
        // Subtracting the polynomial modulo two is an exclusive or. For 11 the powers run 2, 4, 3,
        // 6, 7, 5, 1, returning to 1 at k = 7 = 2^3 - 1, so it is primitive; an earlier return
        // means it is not.
        if (power & (1u << degree)) power ^= poly;
        if (power == 1) return k == period;
    }
    return false;
}

TEST(SobolTables, PrimitivePolynomialsPerDegree) {
    // These add up to 21200, the dimension limit of the generator.
    const std::size_t counts[] = {1, 1, 2, 2, 6, 6, 18, 16, 48, 60, 176, 144, 630, 756, 1800, 2048, 7710, 7776};
    std::size_t total = 0;
    for (unsigned d = 1; d <= sobol_tables::MAX_POLYNOMIAL_DEGREE; ++d) {
        const auto slice = sobol_tables::PRIMITIVE_POLYNOMIALS[d - 1];
        EXPECT_EQ(slice.size(), counts[d - 1]) << "degree " << d;
        total += slice.size();
        for (std::size_t i = 0; i < slice.size(); ++i) {
            ASSERT_LT(slice[i], d == 1 ? 1u : 1u << (d - 1)) << "degree " << d;
            if (i > 0) {
                // Strict order also rules out duplicates, without which a matching count would not
                // prove the list complete.
                ASSERT_LT(slice[i - 1], slice[i]) << "degree " << d;
            }
        }
        // Order by brute force where it is cheap; with the counts above
        // (phi(2^d - 1) / d) this pins the low degrees down completely.
        if (d <= 14) {
            for (std::uint32_t e : slice) ASSERT_TRUE(is_primitive(d, e)) << "degree " << d << " encoding " << e;
        }
    }
    EXPECT_EQ(total, sobol_tables::PRIMITIVE_POLYNOMIAL_COUNT);
    EXPECT_EQ(sobol_tables::PRIMITIVE_POLYNOMIALS[2][0], 1u);  // x^3 + x + 1
    EXPECT_EQ(sobol_tables::PRIMITIVE_POLYNOMIALS[2][1], 2u);  // x^3 + x^2 + 1
}

}  // namespace
}  // namespace orvane
