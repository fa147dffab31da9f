#include "core/patterns/pool_allocator.hpp"

#include <cstdint>

namespace orvane::pool_detail {

namespace {

constexpr std::size_t CLASSES = MAX_POOLED / GRAIN + 1;
// Blocks kept per size class and thread: enough for the coupons of a curve's
// helpers, small enough that an idle thread holds little.
constexpr std::uint32_t KEEP = 4096;

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    FreeBlock* head[CLASSES] = {};
    std::uint32_t count[CLASSES] = {};
    ~Lists();
};

// Set once the thread's lists are gone: blocks freed later in the thread's
// exit (by other thread-local objects) go straight back to the heap.
thread_local bool lists_closed = false;

Lists& lists() noexcept {
    thread_local Lists l;
    return l;
}

Lists::~Lists() {
    lists_closed = true;
    for (std::size_t c = 0; c < CLASSES; ++c) {
        while (FreeBlock* block = head[c]) {
            head[c] = block->next;
            ::operator delete(block);
        }
    }
}

std::size_t size_class(std::size_t bytes) noexcept { return (bytes + GRAIN - 1) / GRAIN; }

}  // namespace

void* allocate(std::size_t bytes) {
    const std::size_t c = size_class(bytes);
    if (c == 0 || c >= CLASSES || lists_closed) return ::operator new(bytes);
    Lists& l = lists();
    if (FreeBlock* block = l.head[c]) {
        l.head[c] = block->next;
        --l.count[c];
        return block;
    }
    return ::operator new(c * GRAIN);
}

void deallocate(void* block, std::size_t bytes) noexcept {
    const std::size_t c = size_class(bytes);
    if (c == 0 || c >= CLASSES || lists_closed) {
        ::operator delete(block);
        return;
    }
    Lists& l = lists();
    if (l.count[c] >= KEEP) {
        ::operator delete(block);
        return;
    }
    auto* free_block = static_cast<FreeBlock*>(block);
    free_block->next = l.head[c];
    l.head[c] = free_block;
    ++l.count[c];
}

std::size_t pooled_blocks() noexcept {
    if (lists_closed) return 0;
    std::size_t n = 0;
    const Lists& l = lists();
    for (std::size_t c = 0; c < CLASSES; ++c) n += l.count[c];
    return n;
}

}  // namespace orvane::pool_detail
