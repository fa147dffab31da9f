#include "core/patterns/pool_allocator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvane {
namespace {

struct Small {
    std::array<double, 5> values{};
    explicit Small(double v) { values.fill(v); }
};

TEST(PoolAllocator, FreedBlockIsTakenBackBySameSizeObject) {
    const auto* first = make_pooled<Small>(1.0).get();  // freed at end of statement
    const std::size_t kept = pool_detail::pooled_blocks();
    EXPECT_GE(kept, 1u);
    auto second = make_pooled<Small>(2.0);
    EXPECT_EQ(second.get(), first);
    EXPECT_EQ(pool_detail::pooled_blocks(), kept - 1);
    EXPECT_EQ(second->values[4], 2.0);
}

TEST(PoolAllocator, LargeAndEmptyRequestsBypassThePool) {
    PoolAllocator<std::uint8_t> bytes;
    const std::size_t before = pool_detail::pooled_blocks();
    for (std::size_t n : {std::size_t{0}, pool_detail::MAX_POOLED + 1, std::size_t{4096}}) {
        std::uint8_t* block = bytes.allocate(n);
        ASSERT_NE(block, nullptr);
        bytes.deallocate(block, n);
        EXPECT_EQ(pool_detail::pooled_blocks(), before) << n;
    }
}

TEST(PoolAllocator, ListsStayBoundedAndBlocksCrossThreads) {
    // Many live objects freed at once: the list keeps a bounded number and
    // returns the rest to the heap.
    std::vector<std::shared_ptr<Small>> live;
    for (int i = 0; i < 10000; ++i) live.push_back(make_pooled<Small>(i));
    live.clear();
    EXPECT_LE(pool_detail::pooled_blocks(), 4096u * (pool_detail::MAX_POOLED / pool_detail::GRAIN + 1));

    // Made on one thread, freed on another, and that thread's lists are
    // released when it ends.
    auto made_here = make_pooled<Small>(3.0);
    std::size_t on_worker = 0;
    std::thread worker([&] {
        made_here.reset();
        on_worker = pool_detail::pooled_blocks();
        auto again = make_pooled<Small>(4.0);
        EXPECT_EQ(again->values[0], 4.0);
    });
    worker.join();
    EXPECT_EQ(on_worker, 1u);
}

#if defined(__GLIBC__)
// A block made after the thread's lists are gone still spans its whole size
// class: freed on a thread that pools it, it may serve a larger object of
// that class.
TEST(PoolAllocator, BlockMadeAtThreadExitSpansItsClass) {
    constexpr std::size_t bytes = 40;  // class of 48 bytes
    static std::size_t usable = 0;
    struct Late {
        ~Late() {
            void* block = pool_detail::allocate(bytes);
            usable = malloc_usable_size(block);
            pool_detail::deallocate(block, bytes);
        }
    };
    std::thread worker([] {
        // Made before the thread's first pooled block, so destroyed after
        // its lists.
        thread_local Late late;
        (void)&late;
        pool_detail::deallocate(pool_detail::allocate(bytes), bytes);
    });
    worker.join();
    EXPECT_GE(usable, 48u);
}
#endif

}  // namespace
}  // namespace orvane
