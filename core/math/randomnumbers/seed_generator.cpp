/*
 * Supplies seeds from one process-wide Mersenne Twister. The first get() builds it from the
 * clock's seconds through initialize() and initialize_from(); later calls only lock it and draw,
 * so which seed a thread receives depends on the order of arrival.
 */
#include "core/math/randomnumbers/seed_generator.hpp"

#include <array>
#include <chrono>
#include <mutex>

#include "core/error.hpp"

namespace orvane::seedgenerator {

namespace {

MersenneTwisterUniformRng seeded_without_recursion(std::uint32_t seed) noexcept {
    return MersenneTwisterUniformRng::from_literal_seed(seed == 0 ? ZERO_SEED_FALLBACK : seed);
}

struct ProcessGenerator {
    std::mutex mutex;
    MersenneTwisterUniformRng rng;
    ProcessGenerator() : rng(initialize()) {}
};

// The language runs a local static's initialisation once even when threads race here, so the mutex
// need only guard the draws.
ProcessGenerator& process_generator() {
    // a throwing initialisation is retried on the next call
    static ProcessGenerator generator;
    return generator;
}

}  // namespace

MersenneTwisterUniformRng initialize_from(std::uint32_t first_seed) noexcept {
    MersenneTwisterUniformRng first = seeded_without_recursion(first_seed);
    const std::uint32_t second_seed = first.next_u32();
    MersenneTwisterUniformRng second = seeded_without_recursion(second_seed);
    const std::uint32_t skip = second.next_u32();
    std::array<std::uint32_t, 4> key{};
    // The key takes outputs two to five of second, after skip took the first; reordering these
    // draws would change the resulting stream.
    for (auto& word : key) word = second.next_u32();
    MersenneTwisterUniformRng rng = MersenneTwisterUniformRng::from_seeds(key);
    // Discards 0 to 999 outputs: a skip of 2500 drops 500.
    for (std::uint32_t i = 0; i < skip % 1000u; ++i) (void)rng.next_u32();
    return rng;
}

MersenneTwisterUniformRng initialize() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    ORV_REQUIRE(since_epoch.count() >= 0, "system clock is set before the Unix epoch");
    return initialize_from(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds)));
}

std::uint32_t get() {
    ProcessGenerator& generator = process_generator();
    const std::lock_guard<std::mutex> lock(generator.mutex);
    return generator.rng.next_u32();
}

}  // namespace orvane::seedgenerator
