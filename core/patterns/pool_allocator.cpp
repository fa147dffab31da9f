#include "core/patterns/pool_allocator.hpp"

#include <cstdint>
#include <new>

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
};

// The calling thread's lists, read on every allocation: a pointer in the
// static TLS block is one load, where a thread_local object in a loaded
// module costs a runtime call per access (the lists themselves are on the
// heap, so the module asks little of that block). Null until the thread's
// first pooled block; closed() once its lists are gone, after which blocks
// freed later in the thread's exit (by other thread-local objects) go
// straight back to the heap.
[[gnu::tls_model("initial-exec")]] thread_local Lists* current = nullptr;

Lists* closed() noexcept { return reinterpret_cast<Lists*>(std::uintptr_t{1}); }

// Empties and frees the thread's lists when the thread ends.
struct Owner {
    Lists* lists = nullptr;
    ~Owner() {
        current = closed();
        if (lists == nullptr) return;
        for (std::size_t c = 0; c < CLASSES; ++c) {
            while (FreeBlock* block = lists->head[c]) {
                lists->head[c] = block->next;
                ::operator delete(block);
            }
        }
        delete lists;
    }
};

[[gnu::noinline]] Lists* open_lists() noexcept {
    thread_local Owner owner;
    // Without memory for the lists the thread simply does not pool.
    owner.lists = new (std::nothrow) Lists;
    current = owner.lists != nullptr ? owner.lists : closed();
    return current;
}

Lists* lists() noexcept {
    Lists* l = current;
    return l != nullptr ? l : open_lists();
}

std::size_t size_class(std::size_t bytes) noexcept { return (bytes + GRAIN - 1) / GRAIN; }

}  // namespace

void* allocate(std::size_t bytes) {
    const std::size_t c = size_class(bytes);
    if (c == 0 || c >= CLASSES) return ::operator new(bytes);
    Lists* const l = lists();
    if (l != closed()) {
        if (FreeBlock* block = l->head[c]) {
            l->head[c] = block->next;
            --l->count[c];
            return block;
        }
    }
    // Always the whole class: the block may be freed on a thread that pools
    // it and hands it to a larger object of the same class.
    return ::operator new(c * GRAIN);
}

void deallocate(void* block, std::size_t bytes) noexcept {
    const std::size_t c = size_class(bytes);
    if (c == 0 || c >= CLASSES) {
        ::operator delete(block);
        return;
    }
    Lists* const l = lists();
    if (l == closed() || l->count[c] >= KEEP) {
        ::operator delete(block);
        return;
    }
    auto* free_block = static_cast<FreeBlock*>(block);
    free_block->next = l->head[c];
    l->head[c] = free_block;
    ++l->count[c];
}

std::size_t pooled_blocks() noexcept {
    const Lists* const l = current;
    if (l == nullptr || l == closed()) return 0;
    std::size_t n = 0;
    for (std::size_t c = 0; c < CLASSES; ++c) n += l->count[c];
    return n;
}

}  // namespace orvane::pool_detail
