#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <limits>
#include <new>

#include "core/methods/montecarlo/lsm_basis_system.hpp"

namespace orvane {
namespace lsm_basis_system_test {

constexpr Real kPiSquaredOver4 = 2.4674011002723395;

TEST(LsmBasisSystem, FunctionValues) {
    struct Case {
        LsmPolynomialType type;
        std::size_t degree;
        Real x;
        Real expected;
    };
    const Case cases[] = {
        {LsmPolynomialType::Monomial, 0, 0.0, 1.0},
        {LsmPolynomialType::Monomial, 0, -7.5, 1.0},
        {LsmPolynomialType::Monomial, 3, -1.5, -3.375},
        {LsmPolynomialType::Laguerre, 0, 2.0, std::sqrt(std::exp(-2.0))},
        {LsmPolynomialType::Laguerre, 1, 1.0, 0.0},
        // monic L2 = x^2 - 4x + 2
        {LsmPolynomialType::Laguerre, 2, 0.5, std::sqrt(std::exp(-0.5)) * (0.25 - 2.0 + 2.0)},
        {LsmPolynomialType::Hermite, 2, 0.0, -0.5},
        // monic H3 = x^3 - 1.5x
        {LsmPolynomialType::Hermite, 3, 1.2, std::sqrt(std::exp(-1.44)) * (1.728 - 1.8)},
        {LsmPolynomialType::Hyperbolic, 1, 0.7, 0.7 * std::sqrt(1.0 / std::cosh(0.7))},
        {LsmPolynomialType::Hyperbolic, 2, 0.0, -kPiSquaredOver4},
        {LsmPolynomialType::Hyperbolic, 2, 1.3, (1.69 - kPiSquaredOver4) * std::sqrt(1.0 / std::cosh(1.3))},
        // monic Legendre P2 = x^2 - 1/3, weight 1
        {LsmPolynomialType::Legendre, 2, 0.4, 0.16 - 1.0 / 3.0},
        // monic Chebyshev T2 = x^2 - 1/2, weight (1 - x^2)^(-1/2)
        {LsmPolynomialType::Chebyshev, 2, 0.4, (0.16 - 0.5) * std::pow(1.0 - 0.16, -0.25)},
        // monic Chebyshev U2 = x^2 - 1/4, weight (1 - x^2)^(1/2)
        {LsmPolynomialType::Chebyshev2nd, 2, 0.4, (0.16 - 0.25) * std::pow(1.0 - 0.16, 0.25)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const Real value = LsmBasisSystem::path_basis_system(c.degree, c.type)[c.degree](c.x);
        EXPECT_NEAR(value, c.expected, 1e-14 * std::max(1.0, std::abs(c.expected)));
    }
}

TEST(LsmBasisSystem, SystemHoldsDegreesZeroToOrder) {
    const auto basis = LsmBasisSystem::path_basis_system(4, LsmPolynomialType::Hermite);
    ASSERT_EQ(basis.size(), 5u);
    for (std::size_t degree = 0; degree < 5; ++degree)
        EXPECT_EQ(basis[degree](0.3), LsmBasisSystem::value(degree, LsmPolynomialType::Hermite, 0.3)) << degree;
    EXPECT_EQ(LsmBasisSystem::path_basis_system(0, LsmPolynomialType::Laguerre).size(), 1u);
}

TEST(LsmBasisSystem, KindsBeyondTheTableBehaveAsChebyshev2nd) {
    const auto beyond = LsmBasisSystem::path_basis_system(3, static_cast<LsmPolynomialType>(9));
    const auto second = LsmBasisSystem::path_basis_system(3, LsmPolynomialType::Chebyshev2nd);
    for (std::size_t degree = 0; degree < 4; ++degree)
        for (const Real x : {-0.8, 0.0, 0.35}) EXPECT_EQ(beyond[degree](x), second[degree](x)) << degree << ", " << x;
}

TEST(LsmBasisSystem, AnOrderTooLargeToHoldIsAnAllocationFailure) {
    // SIZE_MAX would wrap order + 1 to 0 and never end the loop; both sizes fail at once
    for (const std::size_t order : {std::numeric_limits<std::size_t>::max(), std::size_t{1} << 62}) {
        SCOPED_TRACE(::testing::Message() << "order " << order);
        EXPECT_THROW((void)LsmBasisSystem::path_basis_system(order, LsmPolynomialType::Monomial), std::bad_alloc);
    }
}

// The batch form runs one weight and one recurrence for several degrees: it
// must give each function's own value exactly, from any first degree.
TEST(LsmBasisSystem, ValuesMatchTheFunctionsBitForBit) {
    for (int t = 0; t <= 7; ++t) {
        const auto type = static_cast<LsmPolynomialType>(t);
        for (const std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
            SCOPED_TRACE(::testing::Message() << "type " << t << ", first degree " << first);
            for (const Real x : {-0.8, 0.0, 0.35, 0.9, 1.7, 4.2}) {
                Real out[6];
                LsmBasisSystem::values(first, type, x, out);
                // bit patterns: the Jacobi weights are NaN outside [-1, 1], on both sides
                for (std::size_t k = 0; k < 6; ++k)
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(out[k]),
                              std::bit_cast<std::uint64_t>(LsmBasisSystem::value(first + k, type, x)))
                        << x;
            }
        }
    }
    const auto basis = LsmBasisSystem::path_basis_system(2, LsmPolynomialType::Laguerre);
    const auto* f = basis[2].target<LsmBasisFunction>();
    ASSERT_NE(f, nullptr);  // named, so a holder can batch the run
    EXPECT_EQ(f->degree, 2u);
    EXPECT_EQ(f->type, LsmPolynomialType::Laguerre);
}

}  // namespace lsm_basis_system_test
}  // namespace orvane
