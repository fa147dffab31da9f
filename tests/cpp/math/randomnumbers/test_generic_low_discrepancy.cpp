/*
 * Checks Sobol points served as weighted samples, and the Gaussian draws made from them, against a
 * separate generator advanced in step. The sample wrapper takes its points from a SobolRsg, and
 * the Gaussian generator puts each coordinate through the standard inverse normal. Both report
 * zeros until the first draw. Comparisons with the separate generator are exact, so both sides
 * need the same seed, dimension and direction integers and must be drawn equally often.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/distributions/normal_distribution.hpp"
#include "core/math/randomnumbers/generic_low_discrepancy.hpp"
#include "core/math/randomnumbers/rng_traits.hpp"
#include "core/math/randomnumbers/sobol_sequence.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

static_assert(SequenceGenerator<SobolSequence>);
static_assert(McRngTraits<GenericLowDiscrepancy<>>);
static_assert(SequenceGenerator<GenericLowDiscrepancy<>::rsg_type>);

using Point = std::vector<Real>;

TEST(SobolSequence, WithSeedIsJaeckelGrayCode) {
    SobolSequence seq = SobolSequence::with_seed(5, 7);
    EXPECT_EQ(seq.dimension(), 5u);
    EXPECT_EQ(seq.last_sequence().value, Point(5, 0.0));
    SobolRsg reference(5, 7, DirectionIntegers::Jaeckel);
    for (int i = 0; i < 6; ++i) {
        const auto& s = seq.next_sequence();
        EXPECT_EQ(s.value, reference.next_sequence());
        EXPECT_EQ(s.weight, 1.0);
    }
    // the generator's own real point follows the sample
    EXPECT_EQ(seq.rsg().last_sequence(), (Point{0.625, 0.125, 0.375, 0.375, 0.125}));
}

TEST(SobolSequence, WrapsAnyGeneratorUnchanged) {
    SobolRsg plain = SobolRsg::with_gray_code(3, 0, DirectionIntegers::JoeKuoD6, false);
    (void)plain.next_int32_sequence();
    SobolSequence seq{plain};
    EXPECT_EQ(seq.last_sequence().value, Point(3, 0.0));
    // The wrapper holds its own copy, already one point on: were the counter shared with plain,
    // the two would take alternate points and these would differ.
    EXPECT_EQ(seq.next_sequence().value, plain.next_sequence());
    EXPECT_EQ(seq.next_sequence().value, plain.next_sequence());
}

TEST(SobolSequence, UnsupportedDimensions) {
    EXPECT_CORE_ERROR((void)SobolSequence::with_seed(0, 1), "unsupported Sobol dimension 0");
    EXPECT_CORE_ERROR((void)SobolSequence::with_seed(21201, 1), "unsupported Sobol dimension 21201");
    // 21200 is the last dimension accepted and 21201 the first refused above it.
    EXPECT_EQ(SobolSequence::with_seed(21200, 1).dimension(), 21200u);
    EXPECT_CORE_ERROR((void)GenericLowDiscrepancy<>::make_sequence_generator(0, 1), "unsupported Sobol dimension 0");
}

TEST(GenericLowDiscrepancy, GaussianDrawsAreInverseNormalsOfSobolPoints) {
    auto rsg = GenericLowDiscrepancy<>::make_sequence_generator(2, 0);
    EXPECT_EQ(rsg.last_sequence().value, Point(2, 0.0));
    const auto& first = rsg.next_sequence();
    // The first point is 0.5 in both coordinates, the median, so these zeros are a real draw.
    EXPECT_EQ(first.value, Point(2, 0.0));
    EXPECT_EQ(first.weight, 1.0);
    const Real q = InverseCumulativeNormal::standard_value(0.75);
    EXPECT_NEAR(q, 0.6744897501960817, 1e-9);  // Acklam's approximation
    const auto& second = rsg.next_sequence();
    // The second point is (0.75, 0.25), and by symmetry the inverse normal of 0.25 is -q.
    EXPECT_EQ(second.value, (Point{q, -q}));
    EXPECT_EQ(second.weight, 1.0);

    // component by component the inverse normal of the Jaeckel point
    auto wide = GenericLowDiscrepancy<>::make_sequence_generator(40, 3);
    SobolRsg points(40, 3, DirectionIntegers::Jaeckel);
    for (int i = 0; i < 20; ++i) {
        const Point& u = points.next_sequence();
        const Point& z = wide.next_sequence().value;
        for (std::size_t k = 0; k < 40; ++k) ASSERT_EQ(z[k], InverseCumulativeNormal::standard_value(u[k]));
    }
}

}  // namespace
}  // namespace orvane
