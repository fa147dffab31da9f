/*
 * Tests the random stream and the box mapping that the searches draw their points from. SplitMix64
 * is checked against fixed outputs and for how far each kind of draw advances its state. BoxSpace
 * is checked for converting between scaled values in [0, 1] and real coordinates, with fixed
 * coordinates held at their bound and taking no draw. Tests that sample run a reference stream
 * with the same seed and compare final states, because an extra or missing draw would shift
 * everything drawn later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "optimize/sampling.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane::opt {
namespace {

TEST(OptSplitMix64, SeedZeroIsAnOrdinarySeed) {
    SplitMix64 s(0);
    EXPECT_EQ(s.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(s.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(s.next(), 0x06C45D188009454FULL);
    EXPECT_EQ(s.next(), 0xF88BB8A8724C81ECULL);
    EXPECT_EQ(SplitMix64(1).next(), 0x910A2DEC89025CC1ULL);
    // This is the first output above with its low 11 bits dropped, divided by 2^53.
    EXPECT_EQ(SplitMix64(0).uniform(), 0.8833108082136426);
}

TEST(OptSplitMix64, UniformIsOneStepOnTheGridOfTwoToTheMinus53) {
    SplitMix64 a(12345);
    SplitMix64 b(12345);
    for (int i = 0; i < 1000; ++i) {
        const double u = a.uniform();
        // Dropping 11 bits leaves 53, which a double holds exactly. The largest result is (2^53 -
        // 1) / 2^53, so 1.0 cannot occur.
        EXPECT_EQ(u, static_cast<double>(b.next() >> 11) / 9007199254740992.0);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    EXPECT_EQ(a.state(), b.state());
}

TEST(OptSplitMix64, IndexDraw) {
    // below 1: always 0, one step
    SplitMix64 one(7);
    EXPECT_EQ(one.below(1), 0u);
    // The state moves by one increment even though the answer is known in advance, so the bound 1
    // still uses up a draw.
    EXPECT_EQ(one.state(), SplitMix64(7).state() + 0x9E3779B97F4A7C15ULL);

    // Below 2^63 + 1 the rejection threshold is 2^63 - 1; seed 3's first
    // output lies under it, so the draw takes the second output.
    const std::uint64_t m = (1ULL << 63) + 1;
    SplitMix64 rejecting(3);
    SplitMix64 reference(3);
    // Rejecting the lowest 2^63 - 1 of the 2^64 outputs leaves exactly m of them, so every
    // remainder is equally likely.
    EXPECT_LT(reference.next(), (1ULL << 63) - 1);
    const std::uint64_t second = reference.next();
    EXPECT_EQ(rejecting.below(m), second % m);
    EXPECT_EQ(second % m, 3694763184872335752ULL);
    EXPECT_EQ(rejecting.state(), reference.state());

    // Seed 0's first output passes and is reduced.
    SplitMix64 passing(0);
    // The output is above 2^63, so it is accepted and a single subtraction of m gives the
    // remainder.
    EXPECT_EQ(passing.below(m), 0xE220A8397B1DCDAFULL % m);

    SplitMix64 small(99);
    std::vector<int> seen(5, 0);
    for (int i = 0; i < 5000; ++i) ++seen[small.below(5)];
    // Each of the five values is expected 1000 times with a standard deviation near 28, so 150 is
    // a wide margin. The fixed seed makes the outcome repeatable.
    for (const int count : seen) EXPECT_NEAR(count, 1000, 150);

    EXPECT_FATAL((void)SplitMix64(0).below(0), "index draw below 0");
}

TEST(OptBoxSpace, CoordinateHitsBothEndsExactly) {
    // Bounds where one-sided forms would miss an end: -2.1 + 1 * 2.4 != 0.3
    // and 0.7 - 1 * 0.6 != 0.1 in floating point.
    const Bounds bounds{{-2.1, 0.1, 5.0}, {0.3, 0.7, 5.0}};
    const BoxSpace box(bounds);
    ASSERT_EQ(box.free().size(), 2u);
    EXPECT_EQ(box.free()[0], 0u);
    EXPECT_EQ(box.free()[1], 1u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(box.coordinate(i, 0.0), bounds.lower[i]);
        EXPECT_EQ(box.coordinate(i, 1.0), bounds.upper[i]);
    }
    EXPECT_EQ(box.coordinate(1, 0.5), 0.1 + 0.5 * (0.7 - 0.1));        // 0.5 takes the lower form
    // Above 0.5 the value is measured down from the upper bound, so at 1.0 the subtracted term is
    // zero and the bound comes out exactly.
    EXPECT_EQ(box.coordinate(1, 0.75), 0.7 - (1.0 - 0.75) * (0.7 - 0.1));
    EXPECT_EQ(box.coordinate(1, 1.5), 0.7);  // clamped
    EXPECT_EQ(box.coordinate(1, -0.5), 0.1);
}

TEST(OptBoxSpace, FixedCoordinatesCarryTheirBound) {
    const Bounds bounds{{2.0, 0.0, -1.0}, {2.0, 1.0, 3.0}};
    const BoxSpace box(bounds);
    ASSERT_EQ(box.free().size(), 2u);
    EXPECT_EQ(box.free()[0], 1u);
    EXPECT_EQ(box.free()[1], 2u);

    // Scaled vectors have one entry per free coordinate, full points one per coordinate.
    std::vector<double> u(2), x(3);
    // 5.0 lies beyond the upper bound 3.0 and would scale to 1.5, hence the clamp to 1.0.
    box.normalized(std::vector<double>{2.0, 0.25, 5.0}, u);
    EXPECT_EQ(u, (std::vector<double>{0.25, 1.0}));  // clamped into [0, 1]
    box.physical(std::vector<double>{0.5, 0.0}, x);
    EXPECT_EQ(x, (std::vector<double>{2.0, 0.5, -1.0}));

    // sample: one draw per free coordinate, ascending
    SplitMix64 stream(5);
    SplitMix64 reference(5);
    box.sample(stream, x);
    const double u0 = reference.uniform();
    const double u1 = reference.uniform();
    // The first argument of coordinate is the index in the full point, not the position in the
    // free list.
    EXPECT_EQ(x, (std::vector<double>{2.0, box.coordinate(1, u0), box.coordinate(2, u1)}));
    EXPECT_EQ(stream.state(), reference.state());
}

TEST(OptBoxSpace, MovedReflectsOnceOrStopsAtTheWall) {
    const Bounds bounds{{0.0}, {10.0}};
    const BoxSpace box(bounds);
    struct Case {
        double x, delta;
        bool reflect;
        double expected;
    } cases[] = {
        {3.0, 0.0, true, 3.0},     {3.0, 0.25, true, 5.5},   {3.0, -0.5, true, 2.0},  // -0.2 reflects to 0.2
        {3.0, -0.5, false, 0.0},   {9.0, 0.3, true, 8.0},    {9.0, 0.3, false, 10.0},
        {3.0, -1.5, true, 10.0},   // -1.2 reflects once to 1.2, then clamped
        {-4.0, 0.0, true, -4.0},   // delta 0 returns x unchanged, even outside
        {-4.0, 0.1, false, 1.0},   // otherwise x is first clamped into the box
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(::testing::Message() << "row " << row);
        EXPECT_DOUBLE_EQ(box.moved(0, c.x, c.delta, c.reflect), c.expected) << c.x << " " << c.delta;
    }
}

TEST(OptBoxSpace, ProposalDrawsOncePerFreeCoordinate) {
    const Bounds bounds{{0.0, 1.0, 0.0}, {1.0, 1.0, 4.0}};
    const BoxSpace box(bounds);
    const std::vector<double> point{0.5, 1.0, 2.0};
    std::vector<double> y(3);
    SplitMix64 stream(11);
    SplitMix64 reference(11);
    box.proposal(point, stream, 0.25, y);
    const double u0 = reference.uniform();
    const double u2 = reference.uniform();
    // The draw is mapped from [0, 1) to [-0.25, 0.25), a step in box widths that is reflected at
    // the walls.
    EXPECT_EQ(y[0], box.moved(0, 0.5, 0.25 * (2.0 * u0 - 1.0), true));
    EXPECT_EQ(y[1], 1.0);
    EXPECT_EQ(y[2], box.moved(2, 2.0, 0.25 * (2.0 * u2 - 1.0), true));
    EXPECT_EQ(stream.state(), reference.state());
}

}  // namespace
}  // namespace orvane::opt
