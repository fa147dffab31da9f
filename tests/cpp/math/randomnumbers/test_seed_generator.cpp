#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "core/math/randomnumbers/seed_generator.hpp"

namespace orvane {
namespace {

TEST(SeedGenerator, SetUpIsDeterministicInTheClockSeed) {
    EXPECT_EQ(seedgenerator::initialize_from(1700000000u), seedgenerator::initialize_from(1700000000u));
    EXPECT_NE(seedgenerator::initialize_from(1700000000u), seedgenerator::initialize_from(1700000001u));
}

TEST(SeedGenerator, ZeroClockSeedUsesTheFallbackWithoutReentry) {
    // a zero first seed must not ask the generator being built
    EXPECT_EQ(seedgenerator::initialize_from(0), seedgenerator::initialize_from(seedgenerator::ZERO_SEED_FALLBACK));
}

TEST(SeedGenerator, ConcurrentCallersReceiveDistinctOutputs) {
    constexpr int threads = 8;
    constexpr int draws = 50;
    std::vector<std::vector<std::uint32_t>> seen(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&seen, t] {
            for (int i = 0; i < draws; ++i) seen[t].push_back(seedgenerator::get());
        });
    for (auto& thread : pool) thread.join();
    std::set<std::uint32_t> all;
    for (const auto& values : seen) all.insert(values.begin(), values.end());
    // 400 successive outputs of one stream; a repeat among them has odds of about 2e-5
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * draws));
}

}  // namespace
}  // namespace orvane
