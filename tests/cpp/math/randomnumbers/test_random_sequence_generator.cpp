/*
 * Checks the generator that groups uniforms from a Mersenne Twister into fixed-length samples of
 * weight 1. It can be built from a seed or from an existing generator, and both routes refuse a
 * zero dimension or one beyond the memory budget. Each draw takes the next uniforms in index order
 * and replaces the stored sample.
 */
#include <gtest/gtest.h>

#include "core/math/randomnumbers/random_sequence_generator.hpp"
#include "core/memory_budget.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

TEST(RandomSequenceGenerator, DrawsDimensionUniformsInIndexOrder) {
    auto generator = RandomSequenceGenerator::with_seed(3, 42);
    EXPECT_EQ(generator.dimension(), 3u);
    EXPECT_EQ(generator.last_sequence().value, std::vector<Real>(3, 0.0));
    EXPECT_EQ(generator.last_sequence().weight, 1.0);
    MersenneTwisterUniformRng reference(42);
    for (int draw = 0; draw < 400; ++draw) {  // crosses a state regeneration
        const auto& sample = generator.next_sequence();
        EXPECT_EQ(sample.weight, 1.0);
        for (Real x : sample.value) ASSERT_EQ(x, reference.next_real());
    }
    // Both calls return a reference to the one stored sample, so a later draw changes what an
    // earlier reference shows.
    EXPECT_EQ(&generator.last_sequence(), &generator.next_sequence());
}

TEST(RandomSequenceGenerator, FromAGeneratorContinuesItsStreamWithoutAdvancingIt) {
    MersenneTwisterUniformRng rng(11);
    (void)rng.next_u32();
    const MersenneTwisterUniformRng before = rng;
    RandomSequenceGenerator generator(2, rng);
    EXPECT_EQ(rng, before);
    const auto& sample = generator.next_sequence();
    // The sample was drawn from the generator's own copy, so rng still stands at the same place
    // and yields the same two values now.
    EXPECT_EQ(sample.value[0], rng.next_real());
    EXPECT_EQ(sample.value[1], rng.next_real());
}

TEST(RandomSequenceGenerator, ZeroDimensionIsRefused) {
    EXPECT_CORE_ERROR((void)RandomSequenceGenerator::with_seed(0, 42), "dimensionality must be greater than 0");
    EXPECT_CORE_ERROR(RandomSequenceGenerator(0, MersenneTwisterUniformRng(1)),
                      "dimensionality must be greater than 0");
}

TEST(RandomSequenceGenerator, DimensionsBeyondMemoryAreRefusedBeforeAllocating) {
    for (const std::size_t n : {~std::size_t{0}, std::size_t{1} << 62, std::size_t{1} << 40}) {
        SCOPED_TRACE(::testing::Message() << "dimension " << n);
        EXPECT_THROW((void)RandomSequenceGenerator::with_seed(n, 1), MemoryRefusal);
        // The twister itself is cheap to build, so the refusal here concerns the dimension alone.
        EXPECT_THROW(RandomSequenceGenerator(n, MersenneTwisterUniformRng(1)), MemoryRefusal);
    }
}

TEST(RandomSequenceGenerator, SeedZeroGivesDifferentStreams) {
    auto a = RandomSequenceGenerator::with_seed(4, 0);
    auto b = RandomSequenceGenerator::with_seed(4, 0);
    EXPECT_NE(a.next_sequence().value, b.next_sequence().value);
}

TEST(RandomSequenceGenerator, CopyIsAnIndependentTwin) {
    auto a = RandomSequenceGenerator::with_seed(2, 5);
    (void)a.next_sequence();
    auto b = a;
    EXPECT_EQ(b.last_sequence().value, a.last_sequence().value);
    // Copied by value, since the next draw from a overwrites its stored sample. That extra draw
    // also shows that advancing a does not move b.
    const auto first = a.next_sequence().value;
    (void)a.next_sequence();
    EXPECT_EQ(b.next_sequence().value, first);
}

}  // namespace
}  // namespace orvane
