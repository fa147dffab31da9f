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

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What a calculation may hold now: the least of what the machine can still
// give (its available memory and free swap), the room left in the process's
// control group and in every group above it (each limit less the group's
// usage, page cache the kernel can reclaim not counted), and the room left
// under the soft address-space (RLIMIT_AS) and data-segment (RLIMIT_DATA)
// limits once what the process maps already is counted. Taken at the call:
// another process may take memory the moment after. Where the groups' limits
// lie is found once; usage, the soft limits and the machine's memory are read
// at every call, some tens of microseconds.
[[nodiscard]] std::size_t memory_budget_bytes() noexcept;

// Requests below this size are not checked: reading the budget takes tens of
// microseconds, which would weigh on the short calculations that make such
// requests, and a few mebibytes decide no calculation's fate.
inline constexpr std::size_t SMALLEST_CHECKED_REQUEST = std::size_t{4} << 20;

// What every checked size is taken with on top: the allocator rounds each
// large block up to whole pages, and a calculation keeps small objects
// (per-step tables, bookkeeping) that no size counts.
inline constexpr std::size_t UNCOUNTED_BYTES = std::size_t{1} << 20;

// `bytes` and UNCOUNTED_BYTES fit in memory_budget_bytes(), or `bytes` are
// too small to check.
[[nodiscard]] bool fits_in_memory(std::size_t bytes) noexcept;
// The same against a budget read earlier (memory_budget_bytes()), for a
// calculation that checks a growing total many times.
[[nodiscard]] bool fits_in_memory(std::size_t bytes, std::size_t budget) noexcept;

// A size check's refusal: an allocation failure whose message says what was
// asked for, the allowance the check adds to it, and how much room there was,
// e.g. "requested 24000000000000 bytes (21.8 TiB) for Monte Carlo samples and
// a 1 MiB allowance for page rounding and small objects; about 6442450944
// bytes (6.0 GiB) available". The message is held in place: copying the error
// allocates nothing.
class MemoryRefusal : public std::bad_alloc {
public:
    // `bytes` as checked (without UNCOUNTED_BYTES, which the message names
    // apart), `budget` as read for the check, `purpose` what the memory was
    // for.
    MemoryRefusal(std::size_t bytes, std::size_t budget, std::string_view purpose) noexcept;
    [[nodiscard]] const char* what() const noexcept override { return message_.data(); }

private:
    std::array<char, 320> message_{};
};

// MemoryRefusal where fits_in_memory(bytes) does not hold; otherwise nothing.
// `purpose` names what the memory is for ("Monte Carlo samples").
void require_memory(std::size_t bytes, std::string_view purpose);
// The same against a budget read earlier (memory_budget_bytes()).
void require_memory(std::size_t bytes, std::size_t budget, std::string_view purpose);

namespace memory_budget_detail {

// The contents of a control group's limit file (memory.max,
// memory.limit_in_bytes): the limit in bytes, or none for "max", for the
// huge count that version 1 shows for no limit, and for anything else.
[[nodiscard]] std::optional<std::size_t> parse_cgroup_limit(std::string_view text) noexcept;

// The number after `key` on the line of `text` that starts with it, as in
// memory.stat ("inactive_file 4096") and /proc/meminfo ("MemAvailable:  12
// kB", the unit not read); none where no line has it.
[[nodiscard]] std::optional<std::uint64_t> field_value(std::string_view text, std::string_view key) noexcept;

// What the machine can still give by the text of /proc/meminfo, in bytes:
// MemAvailable plus SwapFree (none where MemAvailable is missing).
[[nodiscard]] std::optional<std::size_t> parse_meminfo(std::string_view text) noexcept;

// parse_meminfo of the file at `path`, read now.
[[nodiscard]] std::optional<std::size_t> available_memory(const char* path) noexcept;

// A group with a memory limit, the process's own or one above it.
struct LimitedGroup {
    std::size_t limit = 0;
    std::string usage_file;      // memory.current, memory.usage_in_bytes
    std::string stat_file;       // memory.stat
    std::string_view cache_key;  // its reclaimable page cache: inactive_file, total_inactive_file
};

// The groups with a memory limit from the process's own group up to the
// root its mount shows, for a process whose /proc/self/cgroup and
// /proc/self/mountinfo read as given, under version 2 (memory.max) and
// version 1's memory controller (memory.limit_in_bytes) alike.
[[nodiscard]] std::vector<LimitedGroup> limited_groups(std::string_view proc_self_cgroup,
                                                       std::string_view mountinfo);

// The least of their limits; none where no limit is set or none can be read.
[[nodiscard]] std::optional<std::size_t> cgroup_memory_limit(std::string_view proc_self_cgroup,
                                                             std::string_view mountinfo);

// What a group may still take: its limit less its usage, the reclaimable
// cache not counted.
[[nodiscard]] std::size_t group_room(std::size_t limit, std::uint64_t usage, std::uint64_t cache) noexcept;

// The least room of `groups`, their usage read now (a usage that cannot be
// read counts as none); none for no group.
[[nodiscard]] std::optional<std::size_t> cgroup_room(const std::vector<LimitedGroup>& groups) noexcept;

// What the budget is made of, in bytes; an absent limit is no limit.
struct MemoryState {
    std::size_t available = std::numeric_limits<std::size_t>::max();  // the machine's memory and swap free
    std::optional<std::size_t> cgroup_room;
    std::optional<std::size_t> address_space_limit;
    std::size_t address_space_used = 0;  // the process's whole mapped size
    std::optional<std::size_t> data_limit;
    std::size_t data_used = 0;  // its private writable mappings and stack
};

// The least of the machine's available memory, the groups' room and the room
// under each soft limit (none once the process uses it all).
[[nodiscard]] std::size_t budget_of(const MemoryState& state) noexcept;

}  // namespace memory_budget_detail

}  // namespace orvane
