// Refusing work too large for the memory the process may have.
//
// Linux grants allocations lazily: a calculation made of many modest
// allocations whose sum exceeds the memory is refused by none of them, and the
// process is killed once their pages are touched (in a container, by the
// control group's limit, well before the machine's memory runs out). Under an
// address-space or data-segment limit the allocations do fail, but only once
// the calculation has run up to them. Where a calculation knows the size of
// what it will hold before it starts, it checks that size here and fails as
// an allocation failure, std::bad_alloc, before allocating anything.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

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

// What a calculation may hold now: the least of the physical memory, the
// memory limit of the process's control group, and the room left under the
// soft address-space (RLIMIT_AS) and data-segment (RLIMIT_DATA) limits once
// what the process maps already is counted. The soft limits, which the
// process itself may change, are read at every call; the memory and the
// group's limit once.
[[nodiscard]] std::size_t memory_budget_bytes() noexcept;

// std::bad_alloc when `bytes` exceed memory_budget_bytes(); otherwise nothing.
void require_memory(std::size_t bytes);

namespace memory_budget_detail {

// The contents of a control group's limit file (memory.max,
// memory.limit_in_bytes): the limit in bytes, or none for "max", for the
// huge count that version 1 shows for no limit, and for anything else.
[[nodiscard]] std::optional<std::size_t> parse_cgroup_limit(std::string_view text) noexcept;

// The least memory limit on the control group of a process whose
// /proc/self/cgroup and /proc/self/mountinfo read as given: the limits of its
// own group and of every group above it up to the root its mount shows, under
// version 2 (memory.max) and version 1's memory controller
// (memory.limit_in_bytes) alike. None where no limit is set or none can be
// read.
[[nodiscard]] std::optional<std::size_t> cgroup_memory_limit(std::string_view proc_self_cgroup,
                                                             std::string_view mountinfo);

// What the budget is made of, in bytes; an absent limit is no limit.
struct MemoryState {
    std::size_t physical = std::numeric_limits<std::size_t>::max();
    std::optional<std::size_t> cgroup_limit;
    std::optional<std::size_t> address_space_limit;
    std::size_t address_space_used = 0;  // the process's whole mapped size
    std::optional<std::size_t> data_limit;
    std::size_t data_used = 0;  // its private writable mappings and stack
};

// The least of the physical memory, the group's limit and the room under
// each soft limit (none once the process uses it all).
[[nodiscard]] std::size_t budget_of(const MemoryState& state) noexcept;

}  // namespace memory_budget_detail

}  // namespace orvane
