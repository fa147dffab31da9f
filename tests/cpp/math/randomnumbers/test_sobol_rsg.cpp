/*
 * Checks the Sobol generator by comparing independent routes to the same point: literal values
 * worked out from the direction numbers, step-by-step drawing, skipping and batch filling. Point p
 * belongs to the code x = p + 1, taken either through the Gray code or as the plain binary
 * counter, and several tests run both modes because they fail at different places near the end of
 * the period. The generator holds a real point and an integer point separately, so tests mix the
 * two kinds of draw to see which state moved. Refused operations are followed by a comparison with
 * an untouched twin or an earlier copy.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "core/math/randomnumbers/sobol_rsg.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Point = std::vector<Real>;
using Ints = std::vector<std::uint32_t>;

// The sets that can be constructed; JoeKuoD5 and JoeKuoD7 are left out because their constructors
// throw. A set added here must also suit the dimensions chosen in the tests that loop over this
// array.
constexpr DirectionIntegers SHIPPED[] = {
    DirectionIntegers::Unit,   DirectionIntegers::Jaeckel, DirectionIntegers::SobolLevitan,
    DirectionIntegers::SobolLevitanLemieux, DirectionIntegers::JoeKuoD6, DirectionIntegers::Kuo,
    DirectionIntegers::Kuo2,   DirectionIntegers::Kuo3,
};

TEST(SobolRsg, EveryShippedSetStartsAtTheCentre) {
    // Kuo2 stops at 3900 because its constructor refuses 3901, while the other sets go up to the
    // overall limit of 21200.
    for (DirectionIntegers set : SHIPPED) {
        // beyond every table, so the free direction numbers are covered too
        const std::size_t dimension = set == DirectionIntegers::Kuo2 ? 3900 : 21200;
        for (std::size_t d : {std::size_t{1}, dimension}) {
            SobolRsg rsg(d, 0, set);
            // The first point is v_0 alone. The first initial number is odd and below 2, hence 1,
            // which gives 2^31 and the real 0.5 whatever the set or dimension.
            EXPECT_EQ(rsg.next_sequence(), Point(d, 0.5)) << static_cast<int>(set) << " dimension " << d;
            EXPECT_EQ(rsg.dimension(), d);
        }
    }
}

TEST(SobolRsg, JaeckelGrayCodePoints) {
    SobolRsg rsg(5, 0, DirectionIntegers::Jaeckel);
    // In the first column the Gray codes of x = 1 to 6 are 1, 3, 2, 6, 7, 5. Reversing their bits
    // behind the binary point gives 0.5, 0.75, 0.25, 0.375, 0.875, 0.625.
    const std::vector<Point> expected = {
        {0.5, 0.5, 0.5, 0.5, 0.5},         {0.75, 0.25, 0.75, 0.25, 0.75},   {0.25, 0.75, 0.25, 0.75, 0.25},
        {0.375, 0.375, 0.625, 0.125, 0.875}, {0.875, 0.875, 0.125, 0.625, 0.375}, {0.625, 0.125, 0.375, 0.375, 0.125},
    };
    for (const Point& p : expected) EXPECT_EQ(rsg.next_sequence(), p);
    EXPECT_EQ(rsg.last_sequence(), expected.back());
    // The integer is the real scaled by 2^32: 0.625 * 2^32 = 0xA0000000.
    EXPECT_EQ(rsg.last_int32_sequence()[0], 0xA0000000u);
}

TEST(SobolRsg, UnitAndJoeKuoD6SecondAndFourthPoints) {
    struct Case {
        DirectionIntegers set;
        Point second, fourth;
    };
    // The second point is v_0 ^ v_1, so 0.75 shows a second number of 1 (0.5 ^ 0.25) and 0.25
    // shows a 3 (0.5 ^ 0.75). The third point would be v_1 alone and add nothing; the fourth, v_1
    // ^ v_2, is the first to bring in a new direction number without v_0.
    const Case cases[] = {
        {DirectionIntegers::Unit, {0.75, 0.25, 0.75, 0.75, 0.75}, {0.375, 0.375, 0.625, 0.375, 0.375}},
        {DirectionIntegers::JoeKuoD6, {0.75, 0.25, 0.25, 0.25, 0.75}, {0.375, 0.375, 0.625, 0.875, 0.375}},
    };
    for (std::size_t row_index = 0; row_index < std::size(cases); ++row_index) {
        const Case& c = cases[row_index];
        SCOPED_TRACE(::testing::Message() << "row " << row_index);
        SobolRsg rsg(5, 0, c.set);
        (void)rsg.next_sequence();
        EXPECT_EQ(rsg.next_sequence(), c.second);
        (void)rsg.next_sequence();
        EXPECT_EQ(rsg.next_sequence(), c.fourth);
    }
}

TEST(SobolRsg, FreeDirectionNumbersBeyondTheTableFollowTheSeed) {
    // The Jaeckel table reaches 32 dimensions, so indices 32 to 39 take their initial numbers from
    // the seeded generator.
    SobolRsg rsg(40, 1, DirectionIntegers::Jaeckel);
    (void)rsg.next_int32_sequence();
    const Ints& second = rsg.next_int32_sequence();
    // Each value is 0x80000000 ^ (m << 30) for the drawn second number m: 1 gives 0xC0000000 and 3
    // gives 0x40000000. The list therefore pins the order in which the free numbers are drawn, and
    // changes if that order does.
    EXPECT_EQ(Ints(second.begin() + 32, second.end()),
              (Ints{0x40000000, 0xC0000000, 0x40000000, 0x40000000, 0xC0000000, 0x40000000, 0xC0000000, 0x40000000}));

    // The seed is used as given (0 is an ordinary seed) and reaches only the
    // dimensions beyond the table.
    auto draws = [](std::uint32_t seed) {
        SobolRsg g(40, seed, DirectionIntegers::Jaeckel);
        std::vector<Ints> points;
        for (int i = 0; i < 64; ++i) points.push_back(g.next_int32_sequence());
        return points;
    };
    const auto zero = draws(0), zero_again = draws(0), one = draws(1);
    EXPECT_EQ(zero, zero_again);
    bool beyond_differs = false;
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(Ints(zero[i].begin(), zero[i].begin() + 32), Ints(one[i].begin(), one[i].begin() + 32));
        // Differences are gathered over all 64 points, since the first point is 0x80000000 in each
        // dimension for both seeds and a single point may agree by chance.
        beyond_differs |= Ints(zero[i].begin() + 32, zero[i].end()) != Ints(one[i].begin() + 32, one[i].end());
    }
    EXPECT_TRUE(beyond_differs);
}

TEST(SobolRsg, PlainCounterRepeatsPointZeroThenCounts) {
    SobolRsg rsg = SobolRsg::with_gray_code(5, 0, DirectionIntegers::Jaeckel, false);
    // Before a draw the integer point is all zeros, a value the sequence itself leaves out.
    EXPECT_EQ(rsg.last_int32_sequence(), Ints(5, 0));
    EXPECT_EQ(rsg.next_sequence(), Point(5, 0.5));
    EXPECT_EQ(rsg.next_sequence(), Point(5, 0.5));
    // Here x = 2 has one bit set, so the point is v_1 alone; the Gray code would give v_0 ^ v_1 at
    // this index.
    EXPECT_EQ(rsg.next_sequence(), (Point{0.25, 0.75, 0.25, 0.75, 0.25}));
    // point 2 of the plain order is x = 3: v_0 ^ v_1
    EXPECT_EQ(rsg.next_int32_sequence()[0], 0xC0000000u);
}

// In dimension 1 the direction numbers are 2^(31 - j), so point p is the bit
// reversal of the code of x = p + 1.
std::uint32_t bit_reverse(std::uint32_t x) {
    std::uint32_t r = 0;
    // Bit i moves to bit 31 - i, so 1 becomes 0x80000000 and 6 becomes 0x60000000, the integer
    // form of 0.375.
    for (int i = 0; i < 32; ++i) r |= ((x >> i) & 1u) << (31 - i);
    return r;
}

TEST(SobolRsg, SkipToReachesTheSamePointAsDrawing) {
    {
        SobolRsg fresh(5, 0, DirectionIntegers::Jaeckel);
        const Ints at5 = fresh.skip_to(5);
        EXPECT_EQ(fresh.next_int32_sequence(), at5);  // no draw yet: point 5 itself

        // Once a draw has been made, the skipped-to point counts as already delivered, so the next
        // draw moves on to point 6.
        SobolRsg drawn(5, 0, DirectionIntegers::Jaeckel);
        (void)drawn.next_int32_sequence();
        (void)drawn.skip_to(5);
        const Ints at6 = drawn.next_int32_sequence();
        SobolRsg walk(5, 0, DirectionIntegers::Jaeckel);
        // Six draws use up points 0 to 5, which leaves point 6 for the comparison below.
        for (int i = 0; i < 6; ++i) (void)walk.next_int32_sequence();
        EXPECT_EQ(walk.next_int32_sequence(), at6);
        EXPECT_EQ(walk.last_int32_sequence(), at6);
    }
    // skip_to(n) equals n + 1 draws, in both counter modes
    for (bool gray : {true, false}) {
        SobolRsg walk = SobolRsg::with_gray_code(7, 3, DirectionIntegers::Kuo, gray);
        if (!gray) (void)walk.next_int32_sequence();  // the plain counter repeats point 0
        for (std::uint32_t n = 0; n < 300; ++n) {
            const Ints drawn = walk.next_int32_sequence();
            // A fresh generator for each n makes the jump start from the initial state, so an
            // error in one skip cannot carry over into the next.
            SobolRsg jump = SobolRsg::with_gray_code(7, 3, DirectionIntegers::Kuo, gray);
            ASSERT_EQ(jump.skip_to(n), drawn) << n << (gray ? " gray" : " plain");
        }
    }
    // far points, in dimension 1 where they have a closed form
    for (std::uint32_t n : {0u, 1u, 2u, 1022u, 1023u, 1024u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFDu, 0xFFFFFFFEu}) {
        SobolRsg gray(1);
        // The largest n in the list, 0xFFFFFFFE, gives x = 0xFFFFFFFF; one more would wrap x to 0.
        // For n = 2, x is 3, its Gray code is 2 and the expected integer is 0x40000000.
        const std::uint32_t x = n + 1;
        EXPECT_EQ(gray.skip_to(n)[0], bit_reverse(x ^ (x >> 1))) << n;
        SobolRsg plain = SobolRsg::with_gray_code(1, 0, DirectionIntegers::Jaeckel, false);
        EXPECT_EQ(plain.skip_to(n)[0], bit_reverse(x)) << n;
    }
    for (int k = 0; k < 32; ++k) {
        // This makes x = 2^k, where a new highest bit enters the code. Each k thus brings in a
        // direction number that no smaller index has used.
        const std::uint32_t n = (1u << k) - 1u;
        SobolRsg gray(1);
        const std::uint32_t x = n + 1;
        ASSERT_EQ(gray.skip_to(n)[0], bit_reverse(x ^ (x >> 1))) << k;
    }
}

TEST(SobolRsg, SkipToLeavesTheRealPointAlone) {
    SobolRsg rsg(3);
    // A copy is taken because later calls may change the generator; skipping and integer draws
    // must leave the real point as it stands here.
    const Point first = rsg.next_sequence();
    (void)rsg.skip_to(17);
    (void)rsg.next_int32_sequence();
    EXPECT_EQ(rsg.last_sequence(), first);
}

TEST(SobolRsg, SkipBeyondThePeriodIsRefusedAndChangesNothing) {
    SobolRsg rsg(3);
    (void)rsg.next_int32_sequence();
    (void)rsg.next_int32_sequence();
    const Ints before = rsg.last_int32_sequence();
    // Index 2^32 - 1 would need x = 2^32, which does not fit in 32 bits.
    EXPECT_CORE_ERROR((void)rsg.skip_to(0xFFFFFFFFu), "skip exceeds the Sobol sequence period");
    EXPECT_EQ(rsg.last_int32_sequence(), before);
    SobolRsg twin(3);
    for (int i = 0; i < 3; ++i) (void)twin.next_int32_sequence();
    // Two draws came before the refused skip, so the next draw has to be the third point, not one
    // near the refused target.
    EXPECT_EQ(rsg.next_int32_sequence(), twin.last_int32_sequence());
}

TEST(SobolRsg, EndOfThePeriod) {
    // Gray code: the last point is index 2^32 - 2; the draw after it fails.
    SobolRsg gray(2);
    // At x = 0xFFFFFFFF the Gray code is 0x80000000, so the first coordinate is 1, the smallest
    // nonzero integer.
    const Ints last = gray.skip_to(0xFFFFFFFEu);
    EXPECT_EQ(gray.next_int32_sequence(), last);  // the first draw returns the skipped-to point
    EXPECT_CORE_ERROR((void)gray.next_int32_sequence(), "period exceeded");
    EXPECT_EQ(gray.last_int32_sequence(), last);
    EXPECT_CORE_ERROR((void)gray.next_sequence(), "period exceeded");

    // The same last point is reached by drawing from one index earlier, after a first draw, so the
    // step onto it is checked as well as the jump.
    SobolRsg gray_drawn(2);
    (void)gray_drawn.next_int32_sequence();
    (void)gray_drawn.skip_to(0xFFFFFFFDu);
    EXPECT_EQ(gray_drawn.next_int32_sequence(), last);
    EXPECT_CORE_ERROR((void)gray_drawn.next_int32_sequence(), "period exceeded");

    // Plain counter: the draw after point 2^32 - 2 fails in its skip.
    SobolRsg plain = SobolRsg::with_gray_code(2, 0, DirectionIntegers::Jaeckel, false);
    (void)plain.skip_to(0xFFFFFFFEu);
    const Ints plain_last = plain.next_int32_sequence();
    // The plain counter repeats the skipped-to point once, just as it repeats point 0, so the
    // refusal comes on the third draw.
    EXPECT_EQ(plain.next_int32_sequence(), plain_last);
    EXPECT_CORE_ERROR((void)plain.next_int32_sequence(), "skip exceeds the Sobol sequence period");
    EXPECT_EQ(plain.last_int32_sequence(), plain_last);

    // the reals of the extreme points stay strictly inside (0, 1)
    for (const Ints& p : {last, plain_last})
        for (std::uint32_t v : p) EXPECT_TRUE(v != 0u);
}

TEST(SobolRsg, BatchDrawsEqualSingleDraws) {
    for (bool gray : {true, false}) {
        SobolRsg batch = SobolRsg::with_gray_code(6, 11, DirectionIntegers::SobolLevitanLemieux, gray);
        // The copy is made before the first draw, so both generators treat their first point
        // alike.
        SobolRsg single = batch;
        // No Sobol coordinate is -1, so a cell the batch failed to fill would show up in the
        // comparison.
        std::vector<Real> rows(6 * 40, -1.0);
        batch.next_sequences(rows.data(), 25);  // covers the first draw
        // Rows lie one after another with 6 reals each, so the second batch starts 150 reals in
        // and fills rows 25 to 39.
        batch.next_sequences(rows.data() + 6 * 25, 15);
        for (std::size_t i = 0; i < 40; ++i)
            ASSERT_EQ(Point(rows.begin() + 6 * i, rows.begin() + 6 * (i + 1)), single.next_sequence()) << i;
        EXPECT_EQ(batch.last_sequence(), single.last_sequence());
        EXPECT_EQ(batch.last_int32_sequence(), single.last_int32_sequence());
        EXPECT_EQ(batch.next_sequence(), single.next_sequence());
        // A batch of zero rows must neither advance the generator nor alter its last point.
        batch.next_sequences(rows.data(), 0);
        EXPECT_EQ(batch.last_sequence(), single.last_sequence());
    }
    // A batch that runs into the end of the period leaves the generator as it was.
    for (bool gray : {true, false}) {
        // The first draw comes before the skip so that the first-draw rule no longer applies. With
        // 0xFFFFFFFE as the last index, fewer than five draws remain in either mode.
        SobolRsg rsg = SobolRsg::with_gray_code(3, 0, DirectionIntegers::Jaeckel, gray);
        (void)rsg.next_sequence();
        (void)rsg.skip_to(0xFFFFFFFCu);
        const SobolRsg before = rsg;
        std::vector<Real> rows(3 * 5, -1.0);
        EXPECT_CORE_ERROR(rsg.next_sequences(rows.data(), 5),
                          gray ? "period exceeded" : "skip exceeds the Sobol sequence period");
        EXPECT_EQ(rsg.last_sequence(), before.last_sequence());
        EXPECT_EQ(rsg.last_int32_sequence(), before.last_int32_sequence());
        // The twin is a second copy because before is const and drawing changes the generator.
        SobolRsg twin = before;
        EXPECT_EQ(rsg.next_sequence(), twin.next_sequence());
        EXPECT_EQ(rsg.next_int32_sequence(), twin.next_int32_sequence());
    }
}

TEST(SobolRsg, DimensionLimits) {
    EXPECT_CORE_ERROR(SobolRsg(0), "dimensionality must be greater than 0");
    EXPECT_CORE_ERROR(SobolRsg(21201),
                      "dimensionality 21201 exceeds the number of available primitive polynomials modulo two (21200)");
    // The SobolLevitan table covers far fewer dimensions, so the upper limit comes from the count
    // of polynomials and not from the length of the table.
    EXPECT_EQ(SobolRsg(21200, 0, DirectionIntegers::SobolLevitan).dimension(), 21200u);
}

TEST(SobolRsg, SetsWithoutShippedTablesFailInsteadOfFallingBack) {
    EXPECT_CORE_ERROR(SobolRsg(5, 0, DirectionIntegers::JoeKuoD5), "Sobol direction integers JoeKuoD5 are not available");
    // The set is refused even for one dimension, where no table row would be needed.
    EXPECT_CORE_ERROR(SobolRsg(1, 0, DirectionIntegers::JoeKuoD7), "Sobol direction integers JoeKuoD7 are not available");
    // the dimension checks come first
    EXPECT_CORE_ERROR(SobolRsg(0, 0, DirectionIntegers::JoeKuoD5), "dimensionality must be greater than 0");
    // Kuo2 is refused past its table, whereas other sets continue with free direction numbers.
    EXPECT_CORE_ERROR(SobolRsg(3901, 0, DirectionIntegers::Kuo2),
                      "Sobol direction integers Kuo2 are available only up to dimension 3900");
    SobolRsg kuo2(3900, 0, DirectionIntegers::Kuo2);
    (void)kuo2.next_int32_sequence();
    // dimension 3899 (the file's last row, degree 16) is tabulated: m = 1, 3
    EXPECT_EQ(kuo2.next_int32_sequence()[3899], 0x40000000u);
}

TEST(SobolRsg, PointsStratifyEveryDimension) {
    // Each of the first 2^m points falls in its own dyadic interval of width
    // 2^-m in every coordinate (the Sobol sequence is a (t, 1)-sequence per axis).
    for (DirectionIntegers set : SHIPPED) {
        // With 64 dimensions the Jaeckel and SobolLevitan tables run out, so free direction
        // numbers have to stratify too.
        SobolRsg rsg(64, 5, set);
        constexpr int m = 10;
        std::vector<std::vector<bool>> seen(64, std::vector<bool>(1u << m, false));
        // The loop draws 1023 points, x = 1 to 1023. The omitted zero point owns the one cell left
        // over, so a further draw could collide.
        for (std::uint32_t i = 0; i + 1 < (1u << m); ++i) {
            const Ints& p = rsg.next_int32_sequence();
            for (std::size_t k = 0; k < 64; ++k) {
                // The top 10 bits number the cell: 0x80000000 falls in cell 512 of 1024.
                const std::uint32_t cell = p[k] >> (32 - m);
                ASSERT_FALSE(seen[k][cell]) << static_cast<int>(set) << " dimension " << k << " point " << i;
                seen[k][cell] = true;
            }
        }
    }
}

}  // namespace
}  // namespace orvane
