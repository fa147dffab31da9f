// PoolAllocator: a standard allocator for the small objects that are made and
// dropped by the thousand (the coupons of a leg, their pricers, their
// notifiers). A freed block goes to a free list of its size kept by the
// thread that frees it, and the next object of that size made on the thread
// takes it back, instead of a round trip through the general heap, which
// bulk allocation pushes off its fast path. Blocks are ordinary operator-new
// memory, so a block made on one thread may be freed on another. Each list
// keeps a bounded number of blocks; the rest go back to the heap, and a
// thread's lists are emptied when it ends.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace orvane {

namespace pool_detail {

// Blocks of up to MAX_POOLED bytes are pooled, in classes of GRAIN bytes.
inline constexpr std::size_t GRAIN = 16;
inline constexpr std::size_t MAX_POOLED = 512;

[[nodiscard]] void* allocate(std::size_t bytes);
void deallocate(void* block, std::size_t bytes) noexcept;
// Blocks on the calling thread's free lists (for tests).
[[nodiscard]] std::size_t pooled_blocks() noexcept;

}  // namespace pool_detail

template <class T>
class PoolAllocator {
public:
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit by design

    [[nodiscard]] T* allocate(std::size_t n) {
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            return std::allocator<T>().allocate(n);
        } else {
            if (n > pool_detail::MAX_POOLED / sizeof(T)) return std::allocator<T>().allocate(n);
            return static_cast<T*>(pool_detail::allocate(n * sizeof(T)));
        }
    }
    void deallocate(T* block, std::size_t n) noexcept {
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            std::allocator<T>().deallocate(block, n);
        } else {
            if (n > pool_detail::MAX_POOLED / sizeof(T)) return std::allocator<T>().deallocate(block, n);
            pool_detail::deallocate(block, n * sizeof(T));
        }
    }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

// std::make_shared through the pool: the object and its control block in one
// pooled block.
template <class T, class... Args>
[[nodiscard]] std::shared_ptr<T> make_pooled(Args&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace orvane
