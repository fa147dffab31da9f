// Refusing work too large for the machine's memory.
//
// Linux grants allocations lazily: a calculation made of many modest
// allocations whose sum exceeds the memory is refused by none of them, and the
// process is killed once their pages are touched. Where a calculation knows the
// size of what it will hold before it starts, it checks that size here and
// fails as an allocation failure, std::bad_alloc, before allocating anything.
#pragma once

#include <cstddef>
#include <limits>

namespace orvane {

// a * b, or the largest size where the product overflows.
[[nodiscard]] constexpr std::size_t saturating_mul(std::size_t a, std::size_t b) noexcept {
    std::size_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::size_t>::max() : product;
}

// a + b, or the largest size where the sum overflows.
[[nodiscard]] constexpr std::size_t saturating_add(std::size_t a, std::size_t b) noexcept {
    std::size_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::size_t>::max() : sum;
}

// The machine's physical memory in bytes, read once; the largest size where
// the system does not tell.
[[nodiscard]] std::size_t physical_memory_bytes() noexcept;

// std::bad_alloc when `bytes` exceed the physical memory; otherwise nothing.
void require_memory(std::size_t bytes);

}  // namespace orvane
