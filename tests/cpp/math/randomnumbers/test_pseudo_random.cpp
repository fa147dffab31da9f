/*
 * Checks generators that turn seeded Mersenne Twister uniforms into Gaussian values or Poisson
 * counts. One uniform is used per component, in index order, so a plain generator with the same
 * seed, put through the same quantile function, predicts the results exactly. Arguments are
 * checked when a generator is built: dimension, memory needed and, for Poisson, lambda. The last
 * two tests use a quantile that can fail in the middle of a row, to fix what a failed draw leaves
 * behind in the stored sample and in the uniform stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/randomnumbers/pseudo_random.hpp"
#include "core/memory_budget.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(PseudoRandom, MapsTheSeededUniformsThroughTheStandardInverseNormal) {
    auto generator = PseudoRandom::make_sequence_generator(3, 42);
    EXPECT_EQ(generator.dimension(), 3u);
    EXPECT_EQ(generator.last_sequence().value, std::vector<Real>(3, 0.0));
    MersenneTwisterUniformRng reference(42);
    // 300 draws of 3 use 900 uniforms, more than the 624 words of state, so the comparison also
    // runs across a regeneration.
    for (int draw = 0; draw < 300; ++draw) {
        const auto& sample = generator.next_sequence();
        EXPECT_EQ(sample.weight, 1.0);
        for (Real x : sample.value) ASSERT_EQ(x, InverseCumulativeNormal::standard_value(reference.next_real()));
    }
    auto fresh = PseudoRandom::make_sequence_generator(3, 42);
    EXPECT_EQ(fresh.next_sequence().value[0], InverseCumulativeNormal::standard_value(0.37454011442605406));
}

TEST(PseudoRandom, SeedsReproduceOrNot) {
    auto a = PseudoRandom::make_sequence_generator(5, 17);
    auto b = PseudoRandom::make_sequence_generator(5, 17);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.next_sequence().value, b.next_sequence().value);
    auto c = PseudoRandom::make_sequence_generator(5, 0);
    auto d = PseudoRandom::make_sequence_generator(5, 0);
    // Seed 0 fetches a fresh seed for each generator, so these streams differ where the two seeded
    // with 17 agree.
    EXPECT_NE(c.next_sequence().value, d.next_sequence().value);
    EXPECT_CORE_ERROR((void)PseudoRandom::make_sequence_generator(0, 17), "dimensionality must be greater than 0");
}

TEST(PseudoRandom, CopyIsAnIndependentTwin) {
    auto a = PseudoRandom::make_sequence_generator(2, 3);
    (void)a.next_sequence();
    auto b = a;
    const auto next = a.next_sequence().value;
    EXPECT_EQ(b.next_sequence().value, next);
}

TEST(PseudoRandom, DimensionsBeyondMemoryAreRefusedBeforeAllocating) {
    // At 8 bytes per Real the sizes themselves overflow: 2^62 * 8 = 2^65 wraps to 0 in 64 bits, so
    // an unchecked product would look affordable. 2^40 does not wrap but still asks for 8 TiB per
    // vector.
    for (const std::size_t n : {~std::size_t{0}, std::size_t{1} << 62, std::size_t{1} << 40}) {
        SCOPED_TRACE(::testing::Message() << "dimension " << n);
        EXPECT_THROW((void)PseudoRandom::make_sequence_generator(n, 1), MemoryRefusal);
        EXPECT_THROW((void)PoissonPseudoRandom::with_lambda(n, 1, 1.0), MemoryRefusal);
    }
}

TEST(PoissonPseudoRandom, LambdaChecks) {
    const Real inf = std::numeric_limits<Real>::infinity();
    // The upper limit falls between 708 and 709: e^-708 is about 3.3e-308, still a normal double,
    // while e^-709, about 1.2e-308, lies below the smallest normal value of about 2.2e-308.
    struct Case {
        Real lambda;
        const char* message;
    } cases[] = {
        {0.0, "Poisson lambda must be a finite positive number, got 0"},
        {-1.0, "Poisson lambda must be a finite positive number, got -1"},
        {inf, "Poisson lambda must be a finite positive number, got inf"},
        {std::nan(""), "Poisson lambda must be a finite positive number, got NaN"},
        {800.0, "Poisson lambda too large for the mass recurrence (e^-lambda underflows), got 800"},
        {709.0, "Poisson lambda too large for the mass recurrence (e^-lambda underflows), got 709"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_CORE_ERROR((void)PoissonPseudoRandom::with_lambda(2, 1, c.lambda), c.message);
        EXPECT_CORE_ERROR((void)PoissonPseudoRandom::make_scalar_generator(1, c.lambda), c.message);
    }
    // 5e-324 is the smallest positive double. There e^-lambda rounds to 1, which must not be taken
    // for a zero lambda.
    for (Real lambda : {700.0, 708.0, 1.0, 5e-324}) {
        EXPECT_NO_THROW((void)PoissonPseudoRandom::with_lambda(2, 1, lambda)) << lambda;
        EXPECT_NO_THROW((void)PoissonPseudoRandom::make_scalar_generator(1, lambda)) << lambda;
    }
    EXPECT_CORE_ERROR((void)PoissonPseudoRandom::with_lambda(0, 1, 1.0), "dimensionality must be greater than 0");
}

TEST(PoissonPseudoRandom, CountsAreQuantilesOfTheSeededUniforms) {
    const InverseCumulativePoisson quantile(3.5);
    auto sequences = PoissonPseudoRandom::with_lambda(4, 42, 3.5);
    auto scalar = PoissonPseudoRandom::make_scalar_generator(42, 3.5);
    EXPECT_EQ(scalar.lambda(), 3.5);
    MersenneTwisterUniformRng reference(42);
    EXPECT_EQ(sequences.last_sequence().value, std::vector<Real>(4, 0.0));
    for (int draw = 0; draw < 50; ++draw) {
        const auto& sample = sequences.next_sequence();
        EXPECT_EQ(sample.weight, 1.0);
        for (Real k : sample.value) {
            ASSERT_EQ(k, quantile.try_evaluate(reference.next_real()));
            // The scalar generator also spends one uniform per count, so its stream is the
            // sequences read row after row.
            ASSERT_EQ(scalar.next_real(), k);
        }
    }
}

// The Poisson quantile refusing every uniform above 0.9 (as if the masses
// could not be summed that far), so that failing draws are easy to place.
struct CappedPoisson {
    InverseCumulativePoisson poisson{2.0};
    // 1.0 is outside the quantile's range [0, 1), so the substitution makes the real range check
    // throw, with the message the tests below expect.
    Real try_evaluate(Real u) const { return poisson.try_evaluate(u > 0.9 ? 1.0 : u); }
};

TEST(FallibleInverseCumulativeRsg, FailedDrawConsumesItsUniformsAndKeepsTheLastSample) {
    // MT(42) uniforms: 0.375 0.797 | 0.951 0.183 | 0.732 0.780
    FallibleInverseCumulativeRsg<RandomSequenceGenerator, CappedPoisson> generator(
        RandomSequenceGenerator::with_seed(2, 42), CappedPoisson{});
    MersenneTwisterUniformRng reference(42);
    std::vector<Real> u(6);
    for (Real& x : u) x = reference.next_real();
    const InverseCumulativePoisson poisson(2.0);

    const std::vector<Real> first = {poisson.try_evaluate(u[0]), poisson.try_evaluate(u[1])};
    EXPECT_EQ(generator.next_sequence().value, first);

    // The second row fails at its first component, 0.951. Its partner 0.183 is used up as well,
    // because the next draw starts at 0.732: a row's uniforms are all taken, whichever component
    // fails.
    EXPECT_CORE_ERROR((void)generator.next_sequence(), "Poisson uniform must lie in [0, 1)");
    EXPECT_EQ(generator.last_sequence().value, first);
    EXPECT_EQ(generator.last_sequence().weight, 1.0);

    // the failed draw's uniforms are consumed
    const std::vector<Real> third = {poisson.try_evaluate(u[4]), poisson.try_evaluate(u[5])};
    EXPECT_EQ(generator.next_sequence().value, third);
    // Six uniforms have been taken on both sides, so the generator states must be equal, the
    // failed row included.
    EXPECT_EQ(generator.uniform_sequence_generator().generator(), reference);
}

TEST(FallibleInverseCumulativeRsg, FailureBeforeAnySuccessLeavesZeros) {
    FallibleInverseCumulativeRsg<RandomSequenceGenerator, CappedPoisson> generator(
        RandomSequenceGenerator::with_seed(3, 42), CappedPoisson{});  // 0.375 0.797 0.951
    EXPECT_CORE_ERROR((void)generator.next_sequence(), "Poisson uniform must lie in [0, 1)");
    // The first two components map to counts 1 and 3 before 0.951 fails. Writing them straight
    // into the stored sample would leave 1, 3, 0 here, so a row may be stored only once it is
    // complete.
    EXPECT_EQ(generator.last_sequence().value, std::vector<Real>(3, 0.0));
}

}  // namespace
}  // namespace orvane
