#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/interrupt.hpp"
#include "core/math/randomnumbers/halton_rsg.hpp"
#include "core/memory_budget.hpp"
#include "tests/cpp/test_support.hpp"

namespace orvane {
namespace {

using Point = std::vector<Real>;

TEST(HaltonRsg, RadicalInversesInPrimeBases) {
    HaltonRsg rsg(3);
    EXPECT_EQ(rsg.last_sequence(), Point(3, 0.0));
    // bit-exact: one division, one multiplication and one addition per digit
    EXPECT_EQ(rsg.next_sequence(), (Point{0.5, 0.3333333333333333, 0.2}));
    EXPECT_EQ(rsg.next_sequence(), (Point{0.25, 0.6666666666666666, 0.4}));
    EXPECT_EQ(rsg.next_sequence(), (Point{0.75, 0.1111111111111111, 0.6000000000000001}));
    EXPECT_EQ(rsg.next_sequence(), (Point{0.125, 0.4444444444444444, 0.8}));
    EXPECT_EQ(rsg.last_sequence(), (Point{0.125, 0.4444444444444444, 0.8}));
    EXPECT_EQ(rsg.dimension(), 3u);
}

TEST(HaltonRsg, BasesAreTheFirstPrimes) {
    EXPECT_EQ(HaltonRsg(10).bases(), (std::vector<std::uint64_t>{2, 3, 5, 7, 11, 13, 17, 19, 23, 29}));
    const HaltonRsg large(1000);
    EXPECT_EQ(large.bases()[99], 541u);    // the 100th prime
    EXPECT_EQ(large.bases()[999], 7919u);  // the 1000th prime
}

TEST(HaltonRsg, DrawsStayInTheUnitIntervalAndFillIt) {
    // the first b^2 - 1 draws in base b are the multiples i / b^2, i = 1 .. b^2 - 1,
    // each once (up to rounding, hence the nearest multiple)
    HaltonRsg rsg(4);
    const std::uint64_t cells[] = {4, 9, 25, 49};
    std::vector<std::vector<int>> hits(4);
    for (std::size_t j = 0; j < 4; ++j) hits[j].assign(cells[j], 0);
    for (int k = 1; k < 49; ++k) {
        const Point& p = rsg.next_sequence();
        for (std::size_t j = 0; j < 4; ++j) {
            ASSERT_TRUE(p[j] > 0.0 && p[j] < 1.0);
            if (static_cast<std::uint64_t>(k) < cells[j]) ++hits[j][static_cast<std::size_t>(std::lround(p[j] * static_cast<Real>(cells[j])))];
        }
    }
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t c = 1; c < cells[j]; ++c) EXPECT_EQ(hits[j][c], 1) << j << " " << c;
}

TEST(HaltonRsg, DimensionZeroIsRefused) {
    EXPECT_CORE_ERROR(HaltonRsg(0), "dimensionality must be greater than 0");
}

TEST(HaltonRsg, BasesMatchTrialDivisionAtEveryDimension) {
    // every small dimension, so each end of the sieve's bound is crossed
    std::vector<std::uint64_t> primes;
    for (std::uint64_t i = 2; primes.size() < 3000; ++i) {
        bool prime = true;
        for (std::uint64_t k = 2; k * k <= i; ++k)
            if (i % k == 0) {
                prime = false;
                break;
            }
        if (prime) primes.push_back(i);
    }
    for (std::size_t n : {1u, 2u, 5u, 6u, 7u, 100u, 2999u, 3000u}) {
        SCOPED_TRACE(::testing::Message() << "dimension " << n);
        EXPECT_EQ(HaltonRsg(n).bases(), std::vector<std::uint64_t>(primes.begin(), primes.begin() + n));
    }
}

TEST(HaltonRsg, LargeDimensionsAreBuiltInLinearTimeOrRefused) {
    const auto started = std::chrono::steady_clock::now();
    const HaltonRsg large(2'000'000);
    EXPECT_EQ(large.bases().back(), 32452843u);  // the two-millionth prime
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // refused by the memory budget before any sieving, the bound of the largest prime saturating at the end
    for (const std::size_t n : {~std::size_t{0}, std::size_t{1} << 62, std::size_t{1} << 48}) {
        SCOPED_TRACE(::testing::Message() << "dimension " << n);
        const auto refused = std::chrono::steady_clock::now();
        EXPECT_THROW(HaltonRsg{n}, MemoryRefusal);
        EXPECT_LT(std::chrono::steady_clock::now() - refused, std::chrono::seconds(1));
    }
}

TEST(HaltonRsg, SetUpStopsWhenInterrupted) {
    struct Interrupted {};
    set_interrupt_hook([] { throw Interrupted{}; });
    EXPECT_THROW(HaltonRsg(100'000), Interrupted);
    set_interrupt_hook(nullptr);
    EXPECT_NO_THROW(HaltonRsg(100'000));
}

}  // namespace
}  // namespace orvane
