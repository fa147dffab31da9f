#include "core/math/randomnumbers/halton_rsg.hpp"

#include <cmath>
#include <limits>

#include "core/error.hpp"
#include "core/interrupt.hpp"
#include "core/math/randomnumbers/sequence_batch.hpp"
#include "core/memory_budget.hpp"

namespace orvane {

namespace {

// An upper bound of the n-th prime (Rosser and Schoenfeld 1962: p_n < n (ln n
// + ln ln n) for n >= 6); the largest 64-bit count where the bound exceeds it.
std::uint64_t nth_prime_bound(std::size_t n) {
    if (n < 6) return 13;
    const double x = static_cast<double>(n);
    const double bound = x * (std::log(x) + std::log(std::log(x)));
    if (!(bound < 0x1p64)) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(bound) + 1;
}

// The bases, the point and the odd-number sieve up to `limit`, in bytes.
std::size_t table_bytes(std::size_t dimension, std::uint64_t limit) {
    const std::size_t sieve_words = static_cast<std::size_t>(limit / 2 / 64) + 1;
    return saturating_add(saturating_mul(dimension, sizeof(std::uint64_t) + sizeof(Real)),
                          saturating_mul(sieve_words, sizeof(std::uint64_t)));
}

}  // namespace

HaltonRsg::HaltonRsg(std::size_t dimension) : dimensionality_(dimension) {
    ORV_REQUIRE(dimension > 0, "dimensionality must be greater than 0");
    // Both tables and the sieve are checked against the memory budget and
    // reserved before any work, so a dimension that does not fit in memory is
    // refused at once.
    const std::uint64_t limit = nth_prime_bound(dimension);
    require_memory(table_bytes(dimension, limit), "the Halton bases and prime sieve");
    bases_.reserve(dimension);
    sequence_.assign(dimension, 0.0);
    std::vector<bool> composite(static_cast<std::size_t>(limit / 2 + 1), false);  // odd numbers only: 2i + 1
    // The first `dimension` primes by the sieve of Eratosthenes: the same
    // primes trial division finds, in time linear in the bound.
    InterruptPoller poller(1u << 16);
    bases_.push_back(2);
    for (std::uint64_t i = 1; bases_.size() < dimension; ++i) {
        poller.tick();
        if (composite[i]) continue;
        const std::uint64_t p = 2 * i + 1;
        bases_.push_back(p);
        if (p <= limit / p) {
            for (std::uint64_t m = p * p; m <= limit; m += 2 * p) {
                composite[m / 2] = true;
                poller.tick();
            }
        }
    }
}

const std::vector<Real>& HaltonRsg::next_sequence() noexcept {
    ++counter_;  // wraps to 0 after 2^64 - 1 draws, giving the all-zero point
    write_point(counter_, sequence_.data());
    return sequence_;
}

void HaltonRsg::next_row(Real* out) noexcept {
    ++counter_;
    write_point(counter_, out);
}

void HaltonRsg::next_sequences(Real* out, std::size_t count) { draw_sequence_batch(*this, out, count); }

void HaltonRsg::write_point(std::uint64_t counter, Real* out) const noexcept {
    for (std::size_t j = 0; j < dimensionality_; ++j) {
        const std::uint64_t b = bases_[j];
        const Real base = static_cast<Real>(b);
        Real f = 1.0;
        Real sum = 0.0;
        std::uint64_t c = counter;
        for (;;) {
            f = f / base;
            sum = sum + f * static_cast<Real>(c % b);
            if (c < b) break;
            c = c / b;
        }
        out[j] = sum;
    }
}

}  // namespace orvane
