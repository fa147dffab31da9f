#include "core/memory_budget.hpp"

#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace orvane {

namespace {

std::size_t read_physical_memory() noexcept {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGE_SIZE)
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page_size > 0)
        return saturating_mul(static_cast<std::size_t>(pages), static_cast<std::size_t>(page_size));
#endif
    return std::numeric_limits<std::size_t>::max();
}

}  // namespace

std::size_t physical_memory_bytes() noexcept {
    static const std::size_t bytes = read_physical_memory();
    return bytes;
}

void require_memory(std::size_t bytes) {
    if (bytes > physical_memory_bytes()) throw std::bad_alloc();
}

}  // namespace orvane
