// Transparent huge pages for large buffers about to be written.
//
// A fresh multi-megabyte buffer costs one page fault per 4 KiB page on its
// first write, which can cost more than the work that fills it. Where the
// kernel backs memory with huge pages only on request (the "madvise" mode),
// asking for them turns those faults into one per 2 MiB. NumPy does the same
// for its large arrays. Elsewhere this does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvane {

// Advises the whole 2 MiB blocks inside [data, data + bytes); the memory must
// be private anonymous memory (any heap allocation). Never fails.
inline void advise_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
    if (bytes < 2 * HUGE_PAGE) return;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (first + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t end = (first + bytes) & ~(HUGE_PAGE - 1);
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace orvane
