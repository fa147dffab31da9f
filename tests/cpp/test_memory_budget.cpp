#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <new>

#include "core/memory_budget.hpp"

namespace orvane {
namespace memory_budget_test {

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kHalfWord = std::size_t{1} << (std::numeric_limits<std::size_t>::digits / 2);

TEST(MemoryBudget, SaturatingArithmetic) {
    struct Case {
        const char* label;
        std::size_t a;
        std::size_t b;
        std::size_t product;
        std::size_t sum;
    };
    for (const Case& c : {Case{"small", 3, 5, 15, 8}, Case{"zero times the largest", 0, kMax, 0, kMax},
                          Case{"one times the largest", 1, kMax, kMax, kMax},
                          Case{"product just fits", kHalfWord - 1, kHalfWord + 1, kMax, kHalfWord * 2},
                          Case{"product overflows", kHalfWord, kHalfWord, kMax, kHalfWord * 2},
                          Case{"sum overflows", kMax - 1, 2, kMax, kMax}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(saturating_mul(c.a, c.b), c.product);
        EXPECT_EQ(saturating_mul(c.b, c.a), c.product);
        EXPECT_EQ(saturating_add(c.a, c.b), c.sum);
    }
}

TEST(MemoryBudget, RefusesOnlyWhatExceedsThePhysicalMemory) {
    const std::size_t physical = physical_memory_bytes();
    EXPECT_GT(physical, std::size_t{1} << 20);
    EXPECT_EQ(physical_memory_bytes(), physical);
    EXPECT_NO_THROW(require_memory(0));
    EXPECT_NO_THROW(require_memory(physical));
    if (physical < kMax) {
        EXPECT_THROW(require_memory(physical + 1), std::bad_alloc);
        EXPECT_THROW(require_memory(kMax), std::bad_alloc);
    }
}

}  // namespace memory_budget_test
}  // namespace orvane
