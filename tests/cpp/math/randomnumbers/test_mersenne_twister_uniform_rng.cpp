/*
 * Pins the Mersenne Twister's integer and real outputs to known values, then checks the ways of
 * seeding it and that a copy carries on the same stream. Integers and reals come from one stream,
 * a real using up one integer, so two generators with equal seeds can be compared draw by draw.
 * Seed 0 is special in the constructor but not in from_literal_seed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/math/randomnumbers/mersenne_twister_uniform_rng.hpp"
#include "core/math/randomnumbers/rng_traits.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

static_assert(UniformRng<MersenneTwisterUniformRng>);

TEST(MersenneTwisterUniformRng, ReferenceOutputs) {
    MersenneTwisterUniformRng rng(5489);
    EXPECT_EQ(rng.next_u32(), 3499211612u);
    // The C++ standard fixes the 10000th output of the default-seeded MT19937:
    // it passes sixteen regenerations of the state.
    for (int i = 2; i < 10000; ++i) (void)rng.next_u32();
    // One output above and 9998 discarded by the loop make this the 10000th.
    EXPECT_EQ(rng.next_u32(), 4123659995u);

    const std::uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    // the first output of the reference mt19937ar.c test driver
    EXPECT_EQ(MersenneTwisterUniformRng::from_seeds(key).next_u32(), 1067595299u);
}

TEST(MersenneTwisterUniformRng, NextRealIsTheCentredUnitFraction) {
    MersenneTwisterUniformRng rng(42);
    EXPECT_EQ(rng.next_real(), 0.37454011442605406);
    MersenneTwisterUniformRng a(42), b(42);
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t u = a.next_u32();
        const Real x = b.next_real();
        // u + 0.5 needs at most 33 significant bits and the divisor is 2^32, so the double result
        // is exact and can be compared for equality.
        EXPECT_EQ(x, (static_cast<Real>(u) + 0.5) / 4294967296.0);
        ASSERT_TRUE(x > 0.0 && x < 1.0);
    }
    // the extreme outputs stay strictly inside (0, 1)
    EXPECT_EQ((0.0 + 0.5) * 0x1p-32, 0x1p-33);
    EXPECT_EQ((4294967295.0 + 0.5) * 0x1p-32, 1.0 - 0x1p-33);
}

TEST(MersenneTwisterUniformRng, EmptySeedArrayIsRefused) {
    EXPECT_CORE_ERROR((void)MersenneTwisterUniformRng::from_seeds({}), "empty seed array");
}

TEST(MersenneTwisterUniformRng, SeedArrayLongerThanTheState) {
    // exercises the wrap of both the state index and the key index
    std::vector<std::uint32_t> key(1000);
    for (std::uint32_t i = 0; i < key.size(); ++i) key[i] = i * 2654435761u;
    auto a = MersenneTwisterUniformRng::from_seeds(key);
    // One bit of the last key word changes. Seeding that stopped after 624 words would not read
    // key[999], and the two streams would agree.
    key[999] ^= 1u;
    auto b = MersenneTwisterUniformRng::from_seeds(key);
    EXPECT_NE(a.next_u32(), b.next_u32());
}

TEST(MersenneTwisterUniformRng, CopyContinuesTheStream) {
    // These counts fall on both sides of the end of the 624-word state, where a lost read position
    // would show.
    for (int n : {0, 1, 623, 624, 625, 1500}) {
        MersenneTwisterUniformRng rng(7);
        for (int i = 0; i < n; ++i) (void)rng.next_u32();
        MersenneTwisterUniformRng copy = rng;
        for (int i = 0; i < 1300; ++i) ASSERT_EQ(copy.next_u32(), rng.next_u32()) << n << " " << i;
    }
}

TEST(MersenneTwisterUniformRng, SeedZeroAsksTheSeedGenerator) {
    MersenneTwisterUniformRng a(0), b(0);
    std::vector<std::uint32_t> sa, sb;
    for (int i = 0; i < 8; ++i) {
        sa.push_back(a.next_u32());
        sb.push_back(b.next_u32());
    }
    // Equal seeds give equal streams, as c and d show below, so each construction with 0 must have
    // received its own seed.
    EXPECT_NE(sa, sb);

    MersenneTwisterUniformRng c(99), d(99);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.next_u32(), d.next_u32());
}

TEST(MersenneTwisterUniformRng, LiteralSeedZeroIsAnOrdinarySeed) {
    auto a = MersenneTwisterUniformRng::from_literal_seed(0);
    auto b = MersenneTwisterUniformRng::from_literal_seed(0);
    EXPECT_EQ(a, b);
    // mt[0] = 0, and the initialisation recurrence from there
    EXPECT_EQ(a.next_u32(), b.next_u32());
    EXPECT_EQ(MersenneTwisterUniformRng::from_literal_seed(5489).next_u32(), 3499211612u);
}

}  // namespace
}  // namespace orvane
