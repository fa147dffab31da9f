/*
 * Checks the complex exponential integral Ei, and the sine and cosine integrals built on it,
 * against high-precision reference values. ei_with_acc takes a second argument that is added to
 * the imaginary part of the result. The cases cover the different expansions, the singularity at
 * 0, the limit at minus infinity and the arguments that are refused. Since Si and Ci evaluate Ei
 * at i z and -i z, a refusal there surfaces with the rotated argument in its message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "core/math/integrals/exponential_integrals.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace expint_test {

using Complex = std::complex<Real>;

// relative to the larger part
void expect_close(Complex got, Complex expected, Real tolerance, const char* what) {
    // Sharing one scale lets an expected part of exactly 0 be compared at all; a tolerance
    // relative to that part alone would be 0.
    const Real scale = std::max(std::abs(expected.real()), std::abs(expected.imag()));
    EXPECT_NEAR(got.real(), expected.real(), tolerance * scale) << what;
    EXPECT_NEAR(got.imag(), expected.imag(), tolerance * scale) << what;
}


// Reference values: 30-digit evaluations of the principal branch.
TEST(ExponentialIntegral, EveryBranchAgainstReferenceValues) {
    struct Case {
        // Only a label for failure messages: the argument z alone decides which expansion runs.
        const char* branch;
        Complex z;
        Complex ei;
    };
    const Case cases[] = {
        {"series", {1, 0}, {1.89511781635593675546652093433, 0}},
        {"series", {-1, 0}, {-0.21938393439552027367716377546, 0}},
        {"series", {0.5, -0.3}, {0.576473191018478210423223628132, -0.927465954174166292942859215532}},
        {"series", {0, 2}, {0.422980828774864995698565153198, 3.17620930359759146780804183984}},
        {"series", {3, 5}, {-2.86963144998946312047881147085, 0.935471091876975047031446034768}},
        {"fraction", {-10, 0}, {-0.00000415696892968532427740285981028, 0}},
        {"fraction", {-2, 6}, {-0.0133390343557515809841352013507, 3.12668941250868549802548999028}},
        {"asymptotic", {50, 0}, {105856368971316909630.615414332, 0}},
        {"asymptotic", {10, 45}, {449.698112474716742873647394748, -164.004934391663051917180242608}},
        {"asymptotic", {-30, -20}, {3.87311839765670971056502485699e-16, -3.14159265358979073091181724864}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // With the accumulator at 0 the result is Ei itself. In the last row Ei has decayed to
        // about 1e-16 in its real part, and what remains is the branch value near -pi, negative
        // because Im z is negative.
        expect_close(ei_with_acc(c.z, 0.0), c.ei, 1e-13, c.branch);
    }
    // the accumulator lands on the imaginary part
    EXPECT_EQ(ei_with_acc({1, 0}, 0.25).imag(), 0.25);
    EXPECT_NEAR(ei_with_acc({-2, 6}, 1.0).imag(), 1.0 + 3.12668941250868549802548999028, 1e-13);
    // Ei has a logarithmic singularity at 0; the result is minus infinity with no imaginary part,
    // not an error.
    const Complex zero = ei_with_acc({0, 0}, 0.0);
    EXPECT_EQ(zero.real(), -std::numeric_limits<Real>::infinity());
    EXPECT_EQ(zero.imag(), 0.0);
}

TEST(ExponentialIntegral, RefusesArgumentsBeyondTheOverflowPoint) {
    // exp(710) is beyond the largest double, which is about exp(709.78).
    EXPECT_CORE_ERROR((void)ei_with_acc({710, 0}, 0.0), "argument error 710+0i");
    EXPECT_CORE_ERROR((void)ei_with_acc({std::nan(""), 0}, 0.0), "argument error NaN+0i");
    // an infinite imaginary part would keep the asymptotic series running for ever
    EXPECT_CORE_ERROR((void)ei_with_acc({1, std::numeric_limits<Real>::infinity()}, 0.0),
                      "argument error 1+infi");
    const Real inf = std::numeric_limits<Real>::infinity();
    // An infinite or NaN imaginary part is refused even when the real part is minus infinity,
    // although a finite imaginary part is accepted there.
    EXPECT_CORE_ERROR((void)ei_with_acc({-inf, -inf}, 0.0), "argument error -inf-infi");
    EXPECT_CORE_ERROR((void)ei_with_acc({-inf, std::nan("")}, 0.0), "argument error -inf+NaNi");
    // a NaN imaginary part never lets the power series settle
    EXPECT_CORE_ERROR((void)ei_with_acc({1, std::nan("")}, 0.0), "series conversion issue for Ei(1+NaNi)");
}

// Ei vanishes at minus infinity: the asymptotic series stops at its first
// term, leaving the branch on the imaginary part.
TEST(ExponentialIntegral, MinusInfinityGivesTheBranchAlone) {
    const Real inf = std::numeric_limits<Real>::infinity();
    struct Case {
        Real y, acc, imag;
    } cases[] = {{0.0, 0.0, 0.0}, {1.0, 0.0, std::numbers::pi}, {-2.5, 0.5, 0.5 - std::numbers::pi}};
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        // The sign of y picks the branch: y = -2.5 with accumulator 0.5 gives 0.5 - pi, and y = 0
        // adds no branch term.
        const Complex ei = ei_with_acc({-inf, c.y}, c.acc);
        EXPECT_EQ(ei.real(), 0.0) << c.y;
        EXPECT_EQ(ei.imag(), c.imag) << c.y;
    }
}

TEST(SineAndCosineIntegrals, AgainstReferenceValues) {
    struct Case {
        Complex z;
        Complex si;
        Complex ci;
    };
    const Case cases[] = {
        {{1, 0}, {0.946083070367183014941353313823, 0}, {0.337403922900968134662646203889, 0}},
        {{0.1, 0}, {0.0999444611082769557024600079694, 0}, {-1.72786838665729658376389845843, 0}},
        {{1, 1},
         {1.10422265823558173955875396985, 0.882453805007917743376124044695},
         {0.882172180555936325050614116656, 0.287249133519955939527283572386}},
        {{0.1, 0.05},
         {0.0999860913256001288534613471925, 0.0499236324659192475289834432905},
         {-1.61567310774146129341124280553, 0.461149171341621915699530985992}},
        {{5, -1},
         {1.4959966319189097248218771832, 0.218022010094424850495800406641},
         {-0.285078659536618077974517211517, -0.0794747161368749863189119956524}},
        {{20, 0.5},
         {1.54594170563142718752309289705, 0.0238250236585540344468656498504},
         {0.0503793286424030856864072322363, 0.0105327354464352333225828843027}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        expect_close(si_complex(c.z), c.si, 1e-13, "Si");
        expect_close(ci_complex(c.z), c.ci, 1e-13, "Ci");
    }
    // For real z the arguments i z and -i z are conjugates, so the imaginary parts must cancel
    // exactly; expect_close alone would let a residue of up to 1e-13 of the real part through.
    EXPECT_EQ(si_complex({1, 0}).imag(), 0.0);
    EXPECT_EQ(ci_complex({1, 0}).imag(), 0.0);
}

TEST(SineAndCosineIntegrals, ReportTheFailingEiCall) {
    // Ci(-0 + 710i) needs Ei(i z) = Ei(-710) (fine) and Ei(-i z) = Ei(710)
    EXPECT_CORE_ERROR((void)ci_complex({-0.0, 710}), "argument error 710+0i");
    // Here i z is the argument that overflows: i (0 - 710 i) = 710 + 0i.
    EXPECT_CORE_ERROR((void)si_complex({0, -710}), "argument error 710+0i");
}

}  // namespace expint_test
}  // namespace orvane
